#include "FuzzSheetFile.h"
#include "platform/office/BiffCells.h"

// libFuzzer target: a .xls file chosen in the import window. Our reader of
// formula results and booleans runs here; FreeXL, which has faults of its
// own (it reads past a stack buffer), only ever runs in the reader process.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FuzzSheetFile file(data, size);
    if (office::detectSheetFormat(file.path()) != office::SheetFormat::Xls)
        return 0;
    std::vector<office::BiffCell> cells;
    std::string error;
    if (!office::readBiffFormulaCells(file.path(), &cells, &error) && error.empty())
        std::abort();
    readInReaderProcess(file.path());
    return 0;
}
