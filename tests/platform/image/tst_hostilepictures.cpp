#include "platform/image/JpegBaselineDc.h"
#include "platform/image/JpegDcPicture.h"
#include "platform/image/PictureLimits.h"

#include <QtTest>

#include <cstdint>

// Pictures made byte by byte to cost a reader as much as they can: headers
// that claim huge sizes, frame headers over and over, codes that keep a
// reader out of step, a restart marker after every block, DC values that
// run past what 8-bit samples have. Each is refused or read within bounds
// that the readers' own accounting shows.

namespace
{

QByteArray be16(int value)
{
    return QByteArray(1, char((value >> 8) & 0xFF)) + char(value & 0xFF);
}

QByteArray segment(unsigned char marker, const QByteArray& body)
{
    return QByteArray("\xFF", 1) + char(marker) + be16(int(body.size()) + 2) + body;
}

// A frame header; 1 component (grey) or 3 (4:2:0 or 4:4:4).
QByteArray frame(unsigned char marker, int width, int height, int components = 1,
                 bool subsampled = true)
{
    QByteArray body = QByteArray(1, '\x08') + be16(height) + be16(width) + char(components);
    for (int c = 0; c < components; ++c)
        body += QByteArray(1, char(c + 1)) + char(c == 0 && subsampled ? 0x22 : 0x11) + '\0';
    return segment(marker, body);
}

// A Huffman table of one one-bit code, '0', for `symbol`.
QByteArray oneCodeTable(char tableClass, char symbol)
{
    return segment(0xC4, QByteArray(1, tableClass) + '\x01' + QByteArray(15, '\0') + symbol);
}

// Quantisation table 0, 16-bit, every step `step`.
QByteArray quantisation(int step)
{
    QByteArray body(1, '\x10');
    for (int k = 0; k < 64; ++k)
        body += be16(step);
    return segment(0xDB, body);
}

// Bits written as '0' and '1', padded with ones, 0xFF bytes stuffed.
QByteArray packed(const QString& bits)
{
    QString all = bits;
    while (all.size() % 8)
        all += u'1';
    QByteArray out;
    for (qsizetype i = 0; i < all.size(); i += 8) {
        const char byte = char(all.mid(i, 8).toUInt(nullptr, 2));
        out += byte;
        if (byte == '\xFF')
            out += '\0';
    }
    return out;
}

// A grey progressive JPEG whose first DC scan (successive approximation
// `shift`) codes each block as `blockBits`; `frames` frame headers.
QByteArray progressiveGrey(int width, int height, const QString& blockBits, int blocks,
                           int shift = 0, int frames = 1, int step = 1)
{
    QByteArray b("\xFF\xD8", 2);
    b += quantisation(step);
    for (int f = 0; f < frames; ++f)
        b += frame(0xC2, width, height);
    // The one code '0' stands for a DC value of 11 bits.
    b += oneCodeTable('\x00', '\x0B');
    b += segment(0xDA, QByteArray("\x01\x01\x00\x00\x00", 5) + char(shift));
    b += packed(blockBits.repeated(blocks));
    return b + QByteArray("\xFF\xD9", 2);
}

// A grey baseline JPEG: DC '0' is a difference of 0, AC '0' ends the block,
// so "00" is a whole block and a '1' a code neither table has. `data` is
// the entropy-coded data as stored.
QByteArray baselineGrey(int width, int height, const QByteArray& data, int restartInterval = 0)
{
    QByteArray b("\xFF\xD8", 2);
    b += quantisation(1);
    b += frame(0xC0, width, height);
    b += oneCodeTable('\x00', '\x00') + oneCodeTable('\x10', '\x00');
    if (restartInterval > 0)
        b += segment(0xDD, be16(restartInterval));
    b += segment(0xDA, QByteArray("\x01\x01\x00\x00\x3F\x00", 6));
    return b + data + QByteArray("\xFF\xD9", 2);
}

// Each block's data "00" padded to a byte, a restart marker after each.
QByteArray restartAfterEveryBlock(int blocks)
{
    QByteArray data;
    for (int k = 0; k < blocks; ++k) {
        data += '\x3F';
        if (k + 1 < blocks)
            data += QByteArray("\xFF", 1) + char(0xD0 + k % 8);
    }
    return data;
}

// A BMP header (and no pixels) of `width` x `height`, 24 bits a pixel.
QByteArray bmpHeader(int width, int height)
{
    auto le32 = [](std::uint32_t v) {
        QByteArray out;
        for (int k = 0; k < 4; ++k)
            out += char((v >> (8 * k)) & 0xFF);
        return out;
    };
    QByteArray b("BM");
    b += le32(54) + le32(0) + le32(54);
    b += le32(40) + le32(std::uint32_t(width)) + le32(std::uint32_t(height)) +
         QByteArray("\x01\x00\x18\x00", 4) + le32(0) + le32(0) + le32(2835) + le32(2835) + le32(0) +
         le32(0);
    return b;
}

} // namespace

class TestHostilePictures : public QObject
{
    Q_OBJECT
  private Q_SLOTS:
    // The header decides, before any decoding: pixels and the memory a
    // decode holds (a progressive JPEG keeps every coefficient).
    void headerIsJudgedBeforeDecoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("verdict");
        const auto fits = int(image::PictureVerdict::Fits);
        const auto tooLarge = int(image::PictureVerdict::TooLarge);
        const QByteArray soi("\xFF\xD8", 2);
        QTest::newRow("progressive, claims 20000 x 20000 in a few bytes")
            << progressiveGrey(20000, 20000, QStringLiteral("0"), 8) << tooLarge;
        QTest::newRow("108 MP phone photo, baseline 4:2:0")
            << soi + frame(0xC0, 12000, 9000, 3) << fits;
        QTest::newRow("108 MP phone photo, progressive 4:2:0")
            << soi + frame(0xC2, 12000, 9000, 3) << fits;
        QTest::newRow("120 MP, baseline 4:4:4")
            << soi + frame(0xC0, 12000, 10000, 3, false) << fits;
        QTest::newRow("120 MP, progressive 4:4:4: its coefficients take 720 MB")
            << soi + frame(0xC2, 12000, 10000, 3, false) << tooLarge;
        QTest::newRow("121 MP, baseline") << soi + frame(0xC0, 11000, 11000, 3) << tooLarge;
        QTest::newRow("BMP, 11000 x 11000") << bmpHeader(11000, 11000) << tooLarge;
        QTest::newRow("BMP, 4000 x 3000") << bmpHeader(4000, 3000) << fits;
    }
    void headerIsJudgedBeforeDecoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, verdict);
        const image::PictureHeader header = image::judgePicture(bytes);
        QCOMPARE(int(header.verdict), verdict);
        QVERIFY(header.size.isValid());
        if (header.progressive && verdict == int(image::PictureVerdict::TooLarge))
            QVERIFY(header.decodeBytes > image::kMostDecodeBytes ||
                    qint64(header.size.width()) * header.size.height() > image::kMostPixels);
    }

    // Crafted pictures give no picture, or one, within memory that grows
    // with the file (never with what a header claims) and with work of a
    // few blocks a byte at most.
    void craftedPicturesAreRefusedOrBounded_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<bool>("shown");
        // A DC value of +2047 a block: "0" then eleven ones.
        const QString rising = QStringLiteral("011111111111");
        QTest::newRow("progressive, 20000 x 20000 claimed in a few bytes")
            << progressiveGrey(20000, 20000, QStringLiteral("0"), 8) << true << false;
        QTest::newRow("progressive, its frame header 40 times")
            << progressiveGrey(640, 480, QStringLiteral("0"), 80 * 60, 0, 40) << true << false;
        QTest::newRow("progressive, DC past 8-bit samples shifted by 13")
            << progressiveGrey(16, 8, rising, 2, 13, 1, 65535) << true << false;
        QTest::newRow("progressive, DC rising past 8-bit samples")
            << progressiveGrey(8 * 17, 8, rising, 17, 0, 1, 65535) << true << false;
        QTest::newRow("progressive, DC rising to the last 8-bit value")
            << progressiveGrey(8 * 16, 8, rising, 16) << true << true;
        // Codes that put a reader started amid them out of step on every
        // third bit: "00" a block, then a bad '1', over 3 MB.
        QTest::newRow("baseline, good and bad codes alternating")
            << baselineGrey(8000, 8000, QByteArray("\x24\x92\x49", 3).repeated(1 << 20)) << false
            << false;
        QTest::newRow("baseline, a restart after each of 81920 blocks")
            << baselineGrey(2048, 2560, restartAfterEveryBlock(81920), 1) << false << false;
        QTest::newRow("baseline, a restart after each of 16384 blocks")
            << baselineGrey(1024, 1024, restartAfterEveryBlock(16384), 1) << false << true;
    }
    void craftedPicturesAreRefusedOrBounded()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, progressive);
        QFETCH(bool, shown);
        const qint64 size = bytes.size();
        for (const int parts : {1, 8}) {
            if (progressive && parts > 1)
                break;
            image::DecodeCost cost;
            const QImage picture = progressive ? image::jpegDcPicture(bytes, &cost)
                                               : image::jpegBaselineDcPicture(bytes, parts, &cost);
            QCOMPARE(!picture.isNull(), shown);
            // The tables, the records a part keeps to meet the decode before
            // it, and a few bytes for each byte of the file.
            const qint64 fixed = qint64(parts) * (1 << 20) + (64 << 10);
            QVERIFY2(cost.bytes <= fixed + 16 * size,
                     qPrintable(QStringLiteral("%1 parts: %2 bytes held for a file of %3")
                                    .arg(parts)
                                    .arg(cost.bytes)
                                    .arg(size)));
            QVERIFY2(cost.blocks <= 8 * size,
                     qPrintable(QStringLiteral("%1 parts: %2 blocks tried for a file of %3")
                                    .arg(parts)
                                    .arg(cost.blocks)
                                    .arg(size)));
        }
    }

    // DC values as large as 8-bit samples have are shown, white.
    void largestDcValueIsShown()
    {
        const QImage picture =
            image::jpegDcPicture(progressiveGrey(8 * 16, 8, QStringLiteral("011111111111"), 16));
        QCOMPARE(picture.size(), QSize(16, 1));
        QCOMPARE(picture.pixel(15, 0), qRgb(255, 255, 255));
    }

    // A picture with one frame header has its DC scans cut out; one with
    // more frame headers has none.
    void dcScansOfOneFrameOnly()
    {
        const QByteArray once = progressiveGrey(64, 64, QStringLiteral("0"), 64);
        // No AC scan follows: nothing to cut.
        QVERIFY(image::jpegDcScans(once).isEmpty());
        QByteArray withAc = once.chopped(2) +
                            segment(0xDA, QByteArray("\x01\x01\x00\x01\x3F\x00", 6)) +
                            QByteArray("\x00\xFF\xD9", 3);
        QCOMPARE(image::jpegDcScans(withAc), once.chopped(2) + QByteArray("\xFF\xD9", 2));
        const QByteArray twice = progressiveGrey(64, 64, QStringLiteral("0"), 64, 0, 2);
        QVERIFY(image::jpegDcScans(twice.chopped(2) + withAc.mid(once.size() - 2)).isEmpty());
    }
};

QTEST_MAIN(TestHostilePictures)
#include "tst_hostilepictures.moc"
