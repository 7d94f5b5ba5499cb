#include "sheets/UnreadablePictures.h"

#include "platform/office/Workbook.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Utf8.h"

#include <string>

namespace sheets
{

void reportUnreadablePictures(const office::Workbook& book)
{
    std::string list;
    for (int n = 1; n <= book.sheetCount(); ++n)
        for (const std::string& file : book.sheet(n)->unreadablePictures())
            list += "\n" + file;
    if (!list.empty())
        ui::dialogs().messageBox(ui::qs("以下照片无法读取，没有印出：" + list), ui::IconWarning);
}

} // namespace sheets
