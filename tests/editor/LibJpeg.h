#pragma once

// JPEG files written and read with libjpeg itself, for settings Qt's writer
// does not offer: sampling factors, restart markers, optimised tables.

#include <QByteArray>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

struct JpegSettings {
    int quality = 85;
    int h = 2, v = 2; // the luma's sampling factors; the chroma's are 1
    bool grey = false;
    unsigned restartMcus = 0; // restart interval in MCUs
    int restartRows = 0;      // or in MCU rows
    bool optimised = false;   // Huffman tables made for the picture
    bool oneTable = false;    // the luma's tables for the chroma too
};

// A baseline JPEG of `image` as `settings` say.
inline QByteArray libjpegBaseline(const QImage& image, const JpegSettings& settings)
{
    const QImage rgb =
        image.convertToFormat(settings.grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    info.input_components = settings.grey ? 1 : 3;
    info.in_color_space = settings.grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, settings.quality, TRUE);
    if (!settings.grey) {
        info.comp_info[0].h_samp_factor = settings.h;
        info.comp_info[0].v_samp_factor = settings.v;
        for (int c = 1; c < 3; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    }
    if (settings.oneTable)
        for (int c = 0; c < info.num_components; ++c)
            info.comp_info[c].dc_tbl_no = info.comp_info[c].ac_tbl_no = 0;
    info.restart_interval = settings.restartMcus;
    info.restart_in_rows = settings.restartRows;
    info.optimize_coding = settings.optimised ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(outSize));
    std::free(out);
    return bytes;
}

// libjpeg's own decode at an eighth of the size, as RGB32.
inline QImage libjpegEighth(const QByteArray& bytes)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = 8;
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    QImage image(int(info.output_width), int(info.output_height), QImage::Format_RGB888);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image.convertToFormat(QImage::Format_RGB32);
}
