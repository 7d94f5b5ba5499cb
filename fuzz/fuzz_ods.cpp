#include "FuzzSheetFile.h"
#include "platform/office/OdsReader.h"

// libFuzzer target: a .ods file chosen in the import window.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FuzzSheetFile file(data, size);
    inflateEveryEntry(file.path());
    if (office::detectSheetFormat(file.path()) == office::SheetFormat::Ods)
        readAndTransfer(file.path(), office::readOds);
    return 0;
}
