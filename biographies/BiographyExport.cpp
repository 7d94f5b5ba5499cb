#include "biographies/BiographyExport.h"

#include "biographies/BiographySheet.h"
#include "biographies/FinishOutput.h"
#include "biographies/VolumeQuery.h"
#include "platform/db/Recordset.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Utf8.h"
#include "sheets/OutputSession.h"
#include "sheets/SheetHelpers.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"

namespace biographies
{

bool readBiographyVolume(db::Connection& conn, const std::string& table,
                         std::vector<BiographyEntry>* entries, std::string* description,
                         std::string* error)
{
    db::Recordset rs;
    rs.bind(conn);
    if (!rs.open("select js from 卷目录 where mz=?", {db::Value(table)})) {
        *error = rs.lastError();
        return false;
    }
    *description = rs.text("js");
    if (!openVolumeQuery(rs, "bh,mz,js,xc", table, "order by sdh asc, bh asc", error))
        return false;
    entries->clear();
    entries->reserve(std::size_t(rs.recordCount()));
    for (int i = 0; i < rs.recordCount(); ++i, rs.moveNext())
        entries->push_back({int(rs.integer("bh")), rs.text("mz"), rs.text("js"), rs.text("xc")});
    return true;
}

std::string biographyFileName(BiographyLayout layout, const std::string& volumeTable)
{
    return store::safeFileName(volumeTable + layoutParameters(layout).fileSuffix + ".xls");
}

bool exportBiography(db::Connection& conn, const BiographyRequest& request,
                     const BiographyProgress& progress)
{
    std::vector<BiographyEntry> entries;
    std::string description;
    std::string error;
    if (!readBiographyVolume(conn, request.volumeTable, &entries, &description, &error)) {
        ui::dialogs().messageBox(ui::qs("读取传记卷“" + request.volumeTable + "”失败：" + error),
                                 ui::IconStop, QStringLiteral("提示"));
        return false;
    }
    if (progress.start)
        progress.start(int(entries.size()));
    auto pages = buildBiographyPages(
        request.layout, entries, request.filterPunctuation, [&](const BiographyEntry& entry) {
            return store::photoFileName(request.genealogyId, request.volumeTable, entry.bh,
                                        entry.mz)
                .string();
        });
    if (progress.advance)
        progress.advance(int(entries.size()));
    // The pages hold their own texts: the sheet reuses the memory the
    // volume's rows took instead of growing the heap past it.
    std::vector<BiographyEntry>().swap(entries);

    sheets::openFitToWidthSession();
    if (progress.start)
        progress.start(int(pages.size()));
    const BiographySheetTexts texts{request.genealogyName, request.hallName, request.volumeTable,
                                    description,           request.font,     request.bodyFontSize,
                                    request.traditional};
    // The bar stays full while the workbook is saved.
    writeBiographySheet(request.layout, pages, texts, progress.advance);
    // The sheet holds all it prints: the pages go before the save and the
    // preview, and with them the memory they took.
    std::vector<BiographyPage>().swap(pages);
    const sheets::OutputFile file{layoutParameters(request.layout).folder,
                                  biographyFileName(request.layout, request.volumeTable), true};
    return finishOutput(request.genealogyId, file);
}

} // namespace biographies
