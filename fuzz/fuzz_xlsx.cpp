#include "FuzzSheetFile.h"
#include "platform/office/XlsxReader.h"

// libFuzzer target: a .xlsx file chosen in the import window.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FuzzSheetFile file(data, size);
    inflateEveryEntry(file.path());
    if (office::detectSheetFormat(file.path()) == office::SheetFormat::Xlsx)
        readAndTransfer(file.path(), office::readXlsx);
    return 0;
}
