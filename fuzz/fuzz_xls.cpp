#include "FuzzSheetFile.h"
#include "platform/office/XlsReader.h"

// libFuzzer target: a .xls file chosen in the import window. Its cells are
// read by our own code, in process: a crash or a sanitizer report here is
// a fault of the reader, never an answer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FuzzSheetFile file(data, size);
    if (office::detectSheetFormat(file.path()) == office::SheetFormat::Xls)
        readAndTransfer(file.path(), office::readXls);
    return 0;
}
