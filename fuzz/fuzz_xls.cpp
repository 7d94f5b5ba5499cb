#include "FuzzSheetFile.h"
#include "platform/office/OdsReader.h"

// libFuzzer target: a .xls file chosen in the import window.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FuzzSheetFile file(data, size);
    // FreeXL has faults of its own (reads past a stack buffer): it only
    // ever runs in the reader process.
    if (office::detectSheetFormat(file.path()) == office::SheetFormat::Xls)
        readInReaderProcess(file.path());
    return 0;
}
