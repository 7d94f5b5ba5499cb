#include "platform/image/JpegBaselineDc.h"
#include "platform/image/JpegDcPicture.h"

#include <cstdint>
#include <cstdlib>

// libFuzzer target: a photo's bytes as the photo box reads them at an eighth
// of their size. The baseline reader gives the same picture in parts as in
// one go.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    image::jpegDcPicture(bytes);
    const QImage whole = image::jpegBaselineDcPicture(bytes, 1);
    for (const int parts : {2, 7})
        if (image::jpegBaselineDcPicture(bytes, parts) != whole)
            std::abort();
    return 0;
}
