#include "FuzzSheetFile.h"
#include "platform/office/OdsReader.h"

// libFuzzer target: a .ods file chosen in the import window.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FuzzSheetFile file(data, size);
    inflateEveryEntry(file.path());
    // The .ods reader is our own code: fuzzed here, in this process.
    if (office::detectSheetFormat(file.path()) == office::SheetFormat::Ods) {
        std::string error;
        if (!office::readOds(file.path(), &error) && error.empty())
            std::abort();
    }
    return 0;
}
