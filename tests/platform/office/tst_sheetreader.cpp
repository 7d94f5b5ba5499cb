/*
 * Tests the spreadsheet import path against malformed and hostile input. Helpers in the anonymous
 * namespace use zlib to build zip and .ods archives byte by byte, including ones whose headers
 * claim false sizes or that inflate far past their file size. The test class writes each case into
 * one temporary directory and usually checks two paths: readWorkbookInReader, which runs the
 * reader program as a separate process, and readWorkbook, which reads in this process. Both must
 * refuse with a reason. Other slots cover the frames passed between the two processes, cancelling
 * and timing out the reader process, rewriting zip members in place, and the sheet model's grid
 * bounds.
 */
#include "platform/office/SheetFormat.h"
#include "platform/office/SheetReaderProcess.h"
#include "platform/office/SheetTransfer.h"
#include "platform/office/WorkbookReader.h"
#include "platform/office/XlsxWriter.h"
#include "platform/office/ZipArchive.h"
#include "platform/office/ZipMember.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <QDir>

#include <random>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <zlib.h>

using namespace office;

namespace
{

// One archive member as zipOf should write it; the defaults give an honest member whose body zipOf
// deflates and checksums itself.
struct ZipPart {
    ZipPart(std::string name, std::string data, bool deflate = true, long long claimedSize = -1,
            std::string deflated = {}, unsigned long crc = 0)
        : name(std::move(name)), data(std::move(data)), deflate(deflate),
          claimedSize(claimedSize), deflated(std::move(deflated)), crc(crc)
    {
    }

    std::string name;
    std::string data;
    bool deflate = true;
    long long claimedSize = -1; // the size the headers claim; -1: the true one
    std::string deflated;       // when given: the deflated body, of `claimedSize` bytes
    unsigned long crc = 0;      // of the inflated body, with `deflated`
};

// `count` MiB of blanks, deflated (a full-flushed block repeated), and
// their CRC-32: a large part made without holding it.
ZipPart blanks(const std::string& name, int count)
{
    // Each MiB of spaces deflates to the same block, so repeating that block stands for any number
    // of MiB without building the inflated data.
    const std::string mib(1u << 20, ' ');
    z_stream z{};
    // Negative window bits give raw deflate with no zlib header or trailer, the form a zip
    // member's body takes.
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    std::string block(1u << 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(mib.data()));
    z.avail_in = uInt(mib.size());
    z.next_out = reinterpret_cast<Bytef*>(block.data());
    z.avail_out = uInt(block.size());
    // A full flush ends on a byte boundary and drops the dictionary, so copies of this block can
    // be joined and still inflate correctly; the 64 KiB buffer holds the flushed output, and the
    // unused tail is cut off next.
    deflate(&z, Z_FULL_FLUSH);
    block.resize(block.size() - z.avail_out);
    deflateEnd(&z);
    // The claimed size is the true inflated size; for count 1100 it is 1100 << 20 = 1,153,433,600
    // bytes, just over 1 GiB (1,073,741,824). The CRC starts from zlib's initial value.
    ZipPart part{name, {}, true, (long long)count << 20, {}, crc32(0, nullptr, 0)};
    for (int i = 0; i < count; ++i) {
        part.deflated += block;
        // The CRC is extended once per MiB, matching the count copies of the block appended above.
        part.crc = crc32(part.crc, reinterpret_cast<const Bytef*>(mib.data()), uInt(mib.size()));
    }
    part.deflated += std::string("\x03\x00", 2); // the final, empty block
    return part;
}

// Little-endian, as zip fields are stored: put16(out, 0x0814) appends 0x14 and then 0x08.
void put16(std::string& out, unsigned v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
void put32(std::string& out, unsigned long v)
{
    put16(out, unsigned(v & 0xFFFF));
    put16(out, unsigned((v >> 16) & 0xFFFF));
}

std::string rawDeflate(const std::string& data)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    // deflateBound sizes the buffer so that the single Z_FINISH call below completes the stream;
    // the string is then cut to the bytes actually written.
    std::string out(deflateBound(&z, uLong(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A zip file of the parts, with sizes as claimed.
std::string zipOf(const std::vector<ZipPart>& parts)
{
    std::string out;
    std::string directory;
    for (const ZipPart& p : parts) {
        // A prebuilt deflated body wins, then deflate, then the data stored as it is; a stored
        // part ignores claimedSize for its body, so only the header sizes can lie.
        const std::string body =
            !p.deflated.empty() ? p.deflated : p.deflate ? rawDeflate(p.data) : p.data;
        // With a prebuilt body the CRC comes from the part, since data is empty then.
        const unsigned long crc =
            !p.deflated.empty()
                ? p.crc
                : crc32(0, reinterpret_cast<const Bytef*>(p.data.data()), uInt(p.data.size()));
        // The false size goes into both the local header and the directory entry, while the
        // compressed size is always the true body length. The row "header claims less than it
        // holds" writes 10 for 100,000 bytes of x.
        const unsigned long size =
            p.claimedSize >= 0 ? (unsigned long)p.claimedSize : p.data.size();
        // Each member's local header starts where the output ends now; the directory entry below
        // records this offset.
        const unsigned long offset = out.size();
        // Local file header: version needed, flags, method (8 deflate, 0 stored), a zero time and
        // date, CRC, compressed and inflated sizes, name length, and no extra field.
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0);
        put16(out, p.deflate ? 8 : 0);
        put32(out, 0);
        put32(out, crc);
        put32(out, body.size());
        put32(out, size);
        put16(out, unsigned(p.name.size()));
        put16(out, 0);
        out += p.name + body;
        // Central directory entry mirroring the local header, followed by zero comment length,
        // disk, internal and external attributes, and then the local header's offset.
        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, 0);
        put16(directory, p.deflate ? 8 : 0);
        put32(directory, 0);
        put32(directory, crc);
        put32(directory, body.size());
        put32(directory, size);
        put16(directory, unsigned(p.name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory += p.name;
    }
    // End-of-central-directory record: disk numbers, entry counts, directory size and offset, and
    // no comment. Its last six bytes are the offset's four bytes and the comment length.
    const unsigned long directoryOffset = out.size();
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, unsigned(parts.size()));
    put16(out, unsigned(parts.size()));
    put32(out, directory.size());
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

const std::string kOdsMime = "application/vnd.oasis.opendocument.spreadsheet";

// An .ods whose table holds `rows` (table:table-row elements).
std::string odsOf(const std::string& rows)
{
    const std::string content =
        "<?xml version=\"1.0\"?><office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
        "<office:spreadsheet><table:table table:name=\"表1\">" +
        rows + "</table:table></office:spreadsheet></office:body></office:document-content>";
    // The mimetype member goes first and is stored, not deflated, as .ods expects; content.xml is
    // deflated with honest sizes.
    return zipOf({{"mimetype", kOdsMime, false}, {"content.xml", content}});
}

std::string cell(const std::string& text, const std::string& attributes = {})
{
    // Attributes such as repeat counts are spliced in before the value type, so an empty attribute
    // string only leaves an extra space.
    return "<table:table-cell " + attributes + " office:value-type=\"string\"><text:p>" + text +
           "</text:p></table:table-cell>";
}

} // namespace

// Each slot writes its inputs into m_dir, which lives as long as the test object; files with the
// same name overwrite each other across rows.
class TestSheetReader : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    std::string file(const std::string& name, const std::string& bytes)
    {
        // The file is truncated and rewritten, so each data row can reuse one name such as
        // "hostile" and run on fresh bytes.
        const std::string path = m_dir.filePath(QString::fromStdString(name)).toStdString();
        QFile f(QString::fromStdString(path));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes.data(), qint64(bytes.size()));
        return path;
    }
    std::string reader() const
    {
        // The reader program is found by absolute path, from the directory in the environment
        // variable, and never through a search path.
        return (qEnvironmentVariable("ZONGPU_PROGRAM_DIR") + QLatin1Char('/') +
                QString::fromLatin1(kSheetReaderName))
            .toStdString();
    }

  private Q_SLOTS:
    // Files that must be refused with a reason, in the reader process and
    // in this one alike, never crash or exhaust memory.
    void hostileFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // The string's own length is kept, so embedded NUL bytes in the zip headers survive into
        // the QByteArray.
        const auto b = [](const std::string& s) {
            return QByteArray(s.data(), qsizetype(s.size()));
        };
        // Only the first nine bytes of a local header, too short to be read as one.
        QTest::newRow("nine bytes") << b(std::string("PK\x03\x04\x14\0\0\0\x08", 9)) << "zip";
        QTest::newRow("nine text bytes") << b("<?xml ver") << "不是电子表格文件";
        QTest::newRow("empty") << QByteArray() << "不是电子表格文件";
        // The eight-byte OLE signature followed by filler that cannot form valid OLE structures.
        QTest::newRow("damaged ole")
            << b(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\x01'))
            << ".xls";
        QTest::newRow("zip without sheet") << b(zipOf({{"a.txt", "hello"}})) << "不是.xlsx或.ods";
        // 1.1 GiB of blanks in a small file; the claim in the headers is true.
        QTest::newRow("inflates past the limit")
            << b(zipOf({{"mimetype", kOdsMime, false}, blanks("content.xml", 1100)}))
            << "content.xml太大（解压后超过1GB）";
        // The inflated size claimed is 0xFFFFFFF0, just under 4 GiB, for a body that inflates to
        // four bytes; the check must rest on the claim alone.
        QTest::newRow("header claims 4 GiB")
            << b(zipOf(
                   {{"mimetype", kOdsMime, false}, {"content.xml", "<x/>", true, 0xFFFFFFF0LL}}))
            << "解压后";
        QTest::newRow("header claims less than it holds")
            << b(zipOf({{"mimetype", kOdsMime, false},
                        {"content.xml", std::string(100000, 'x'), true, 10}}))
            << "多于zip目录所记";
        // The same short claim on an .xlsx member must be caught too, not only in content.xml of
        // an .ods.
        QTest::newRow("xlsx entry claims less")
            << b(zipOf({{"xl/workbook.xml", std::string(5000, ' '), true, 100}})) << "多于zip目录所记";
        // 65,536 rows times 16,384 columns is 1,073,741,824 cells from a file of a few hundred
        // bytes.
        QTest::newRow("a billion repeated cells")
            << b(odsOf("<table:table-row table:number-rows-repeated=\"65536\">" +
                       cell("x", "table:number-columns-repeated=\"16384\"") + "</table:table-row>"))
            << "单元格超过";
        // Each cell alone repeats 2^31 - 1 columns, so the two cells in a row sum to
        // 4,294,967,294, past any 32-bit int, and then rows multiply that again.
        QTest::newRow("repeat near 2^31")
            << b(odsOf("<table:table-row table:number-rows-repeated=\"2147483647\">" +
                       cell("x", "table:number-columns-repeated=\"2147483647\"") +
                       cell("y", "table:number-columns-repeated=\"2147483647\"") +
                       "</table:table-row>"))
            << "单元格超过";
        // A single space element asks for two billion spaces inside one cell's text; the reason
        // must cite the 32767 limit.
        QTest::newRow("two billion blanks")
            << b(odsOf("<table:table-row>" + cell("a<text:s text:c=\"2000000000\"/>b") +
                       "</table:table-row>"))
            << "32767";
    }
    void hostileFilesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const std::string path = file("hostile", bytes.toStdString());
        std::string error;
        // The reader process must give the expected reason; the in-process reader below only has
        // to give some reason.
        QVERIFY(!readWorkbookInReader(reader(), path, &error));
        QVERIFY2(QString::fromStdString(error).contains(reason), error.c_str());
        // Cleared so that the second check sees only readWorkbook's own error.
        error.clear();
        QVERIFY(!readWorkbook(path, &error));
        QVERIFY2(!error.empty(), "no reason");
    }

    // Cells at A1 and XFD1048576: only columns A .. M come back, and the
    // import's rows are those that hold data, not the million between.
    void farCellsComeBackAsColumnsAToM()
    {
        Workbook book(0);
        Sheet& sheet = book.addSheet("表1");
        sheet.setValue({1, 1, 1, 1}, "编号");
        // Column 13 is M, the last column the reader process sends back; a third cell sits at the
        // grid's last column.
        sheet.setValue({kMaxRows, 13, kMaxRows, 13}, "M");
        sheet.setValue({kMaxRows, kMaxColumns, kMaxRows, kMaxColumns}, "XFD");
        const std::string path = m_dir.filePath(QStringLiteral("far.xlsx")).toStdString();
        QVERIFY(saveXlsx(book, path));
        std::string error;
        const auto read = readWorkbookInReader(reader(), path, &error);
        QVERIFY2(read, error.c_str());
        const Sheet& s = *read->sheet(1);
        QCOMPARE(QString::fromStdString(std::string(s.text(1, 1))), QStringLiteral("编号"));
        QCOMPARE(QString::fromStdString(std::string(s.text(kMaxRows, 13))), QStringLiteral("M"));
        // XFD is dropped by the reader process, so the used range ends at M and not at the last
        // column.
        QVERIFY(s.text(kMaxRows, kMaxColumns).empty());
        QCOMPARE(s.usedRange()->lastColumn, 13);
        // The writer keeps XFD and the reader reads it back where it was.
        const auto whole = readWorkbook(path, &error);
        QVERIFY2(whole, error.c_str());
        QCOMPARE(std::string(whole->sheet(1)->text(kMaxRows, kMaxColumns)), std::string("XFD"));
        QVERIFY(whole->sheet(1)->text(kMaxRows + 1, 1).empty());
        QCOMPARE(whole->sheet(1)->usedRange()->lastColumn, kMaxColumns);
    }

    // Not a regular file: refused at once, before any reader waits on it.
    void nonRegularFilesAreRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("fifo") << "fifo" << "不是普通文件";
        QTest::newRow("folder") << "folder" << "文件夹";
        QTest::newRow("device") << "/dev/zero" << "不是普通文件";
        QTest::newRow("missing") << "missing" << "不存在";
    }
    void nonRegularFilesAreRefusedAtOnce()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        // A row whose kind starts with '/' names an existing system path; any other kind becomes a
        // name in the temporary directory. The row "missing" creates nothing at that name.
        std::string path = kind.startsWith(u'/')
                               ? kind.toStdString()
                               : m_dir.filePath(kind + QStringLiteral(".xlsx")).toStdString();
        if (kind == u"fifo")
            QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
        else if (kind == u"folder")
            QVERIFY(QDir().mkpath(QString::fromStdString(path)));
        std::string error;
        // A limit of 120000 and a wait that never cancels: only a refusal before any read keeps
        // this test short, since opening a fifo with no writer would block.
        QVERIFY(!readWorkbookInReader(reader(), path, &error, 120000, [] { return true; }));
        QVERIFY2(QString::fromStdString(error).contains(reason), error.c_str());
        error.clear();
        QVERIFY(!readWorkbook(path, &error));
        QVERIFY2(QString::fromStdString(error).contains(reason), error.c_str());
    }

    // The caller's wait stops the reader at once when it says so.
    void waitingReaderIsCancelled()
    {
        const std::string fake = m_dir.filePath(QStringLiteral("slow-reader")).toStdString();
        // The fake reader never answers, so only the wait callback can end the call.
        file("slow-reader", "#!/bin/sh\nexec sleep 30\n");
        ::chmod(fake.c_str(), 0755);
        int calls = 0;
        std::string error;
        // The callback allows the first two calls and refuses on the third, so the reader must be
        // stopped after exactly three calls.
        QVERIFY(!readWorkbookInReader(fake, file("any.xlsx", "x"), &error, 120000,
                                      [&calls] { return ++calls < 3; }));
        QCOMPARE(error, std::string(kReadingCancelled));
        QCOMPARE(calls, 3);
    }

    // The program takes a bounded answer, whatever the reader sends.
    void framesAreBounded()
    {
        std::string error;
        Workbook many(0);
        // One sheet more than kMaxTransferSheets, so the encoding succeeds and the decoding must
        // refuse the count.
        for (int i = 0; i <= kMaxTransferSheets; ++i)
            many.addSheet("s" + std::to_string(i));
        QVERIFY(!decodeSheetFrames(encodeSheetFrames(many, kImportColumns), kImportColumns,
                                   &error));
        QVERIFY2(QString::fromStdString(error).contains(u"工作表超过"), error.c_str());
        // Frames built by hand, so they can exceed what the encoder would ever produce.
        std::string frames = "ZSR1";
        frames += 'S';
        frames += std::string("\0\0\0\0", 4);
        // Fourteen bytes, repeated kMaxTransferCells + 1 times: one record more than the decoder
        // may take.
        const std::string one("C\1\0\0\0\1\0\0\0\1\0\0\0x", 14);
        for (long long i = 0; i <= kMaxTransferCells; ++i)
            frames += one;
        frames += 'E';
        QVERIFY(!decodeSheetFrames(frames, kImportColumns, &error));
        QVERIFY2(QString::fromStdString(error).contains(u"单元格超过"), error.c_str());
    }

    // An entry whose data inflates whole but to another CRC-32 than the
    // directory's: the archive is damaged and refused.
    void badCrcIsRefused()
    {
        std::string zip = zipOf({{"mimetype", kOdsMime, false}, {"content.xml", "<x/>"}});
        // rfind finds the last directory entry, which belongs to content.xml, the second member.
        const std::size_t directory = zip.rfind(std::string("PK\x01\x02", 4));
        // XOR with 0x5A always changes the byte, so the stored CRC can no longer match the
        // inflated data.
        zip[directory + 16] = char(zip[directory + 16] ^ 0x5A); // CRC in the directory
        const std::string path = file("bad-crc.ods", zip);
        std::string error;
        QVERIFY(!readWorkbook(path, &error));
        QVERIFY2(QString::fromStdString(error).contains(u"CRC"), error.c_str());
        ZipArchive archive;
        QVERIFY(archive.open(path));
        // The archive class on its own must also refuse to read that member, not only the workbook
        // reader.
        QVERIFY(!archive.read(archive.entries().back(), 1000, nullptr));
    }

    // A reader that dies (a library's abort or crash) or hangs costs only
    // its own process.
    void deadOrHangingReaderIsReported_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("reason");
        QTest::newRow("aborts") << QByteArray("#!/bin/sh\nkill -ABRT $$\n") << "崩溃";
        QTest::newRow("half an answer") << QByteArray("#!/bin/sh\nprintf 'ZSR1S'\n") << "回应";
        QTest::newRow("hangs") << QByteArray("#!/bin/sh\nexec sleep 30\n") << "读取时间太长";
        // An empty script makes the slot leave no file at all, so the reader cannot be started.
        QTest::newRow("missing") << QByteArray() << "无法启动";
    }
    void deadOrHangingReaderIsReported()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, reason);
        const std::string fake = m_dir.filePath(QStringLiteral("fake-reader")).toStdString();
        // Removed first, since every row uses the same name and a script left by an earlier row
        // would still run.
        QFile::remove(QString::fromStdString(fake));
        if (!script.isEmpty()) {
            file("fake-reader", script.toStdString());
            ::chmod(fake.c_str(), 0755);
        }
        std::string error;
        // A limit of 1500 against a script that sleeps 30 seconds makes the row "hangs" end by the
        // limit.
        QVERIFY(!readWorkbookInReader(fake, file("any.xlsx", "x"), &error, 1500));
        QVERIFY2(QString::fromStdString(error).contains(reason), error.c_str());
    }

    void readerIsNeverLookedUpOnThePath()
    {
        std::string error;
        // A bare program name with no directory must be refused, not looked up on the search path.
        QVERIFY(!readWorkbookInReader(kSheetReaderName, file("any.xlsx", "x"), &error));
        QVERIFY2(QString::fromStdString(error).contains(u"路径无效"), error.c_str());
    }

    void framesRefuseCellsOutsideTheColumns()
    {
        Workbook book(0);
        // Column 14 (N) lies just past the last column the reader process sends back; B is inside
        // it.
        book.addSheet("a").setValue({2, 14, 2, 14}, "N");
        book.sheet(1)->setValue({2, 2, 2, 2}, "B");
        const std::string frames = encodeSheetFrames(book, kImportColumns);
        std::string error;
        const auto back = decodeSheetFrames(frames, kImportColumns, &error);
        QVERIFY(back);
        QVERIFY(back->sheet(1)->text(2, 14).empty());
        QCOMPARE(std::string(back->sheet(1)->text(2, 2)), std::string("B"));
        // Every proper prefix of valid frames, down to zero bytes, must be refused, so a cut
        // answer never passes as a shorter workbook.
        for (std::size_t cut = 0; cut < frames.size(); ++cut)
            QVERIFY(!decodeSheetFrames(std::string_view(frames).substr(0, cut), kImportColumns,
                                       &error));
        // Frames encoded for 20 columns can hold cells the decoder, which takes kImportColumns,
        // must refuse.
        QVERIFY(!decodeSheetFrames(encodeSheetFrames(book, 20), kImportColumns, &error));
    }

    // A damaged archive makes the rewrite (and so the save) fail, never
    // read outside the file, and leaves the file as it was.
    void rewriterRefusesDamagedZips_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const auto b = [](const std::string& s) {
            return QByteArray(s.data(), qsizetype(s.size()));
        };
        QTest::newRow("not a zip") << b(std::string(100, 'x'));
        QTest::newRow("no such member") << b(zipOf({{"a.txt", "hello"}}));
        QTest::newRow("claims less than it holds")
            << b(zipOf({{"xl/styles.xml", std::string(5000, ' '), true, 100}}));
        // The directory places the member's local header past the end.
        std::string far = zipOf({{"xl/styles.xml", "<x/>"}});
        // The low two bytes of the directory offset sit six and five bytes from the end of the
        // archive.
        const std::size_t directory = std::size_t(std::uint8_t(far[far.size() - 6])) |
                                      std::size_t(std::uint8_t(far[far.size() - 5])) << 8;
        // Byte 42 of a directory entry starts its local header offset; setting the third byte to
        // 0x7F makes the offset at least 0x7F0000, about 8.3 MB, far past this file of a few
        // hundred bytes.
        far[directory + 42 + 2] = '\x7F';
        QTest::newRow("local header past the end") << b(far);
    }
    void rewriterMovesTheMembersAfterTheChangedOnes_data()
    {
        // Bytes of random text each changed member gains, or loses; 0: left as it is.
        QTest::addColumn<int>("growStyles");
        QTest::addColumn<int>("growDrawing");
        QTest::newRow("longer") << 20000 << 0;
        QTest::newRow("shorter") << -100 << 0;
        QTest::newRow("second only, longer") << 0 << 30000;
        QTest::newRow("longer, then shorter") << 20000 << -250;
        QTest::newRow("shorter, then longer") << -100 << 30000;
        QTest::newRow("both longer") << 5000 << 40000;
        QTest::newRow("both shorter") << -100 << -250;
    }
    void rewriterMovesTheMembersAfterTheChangedOnes()
    {
        QFETCH(int, growStyles);
        QFETCH(int, growDrawing);
        // A fixed seed makes the same bytes on every run.
        std::mt19937 random(11);
        auto noise = [&](std::size_t n, bool text) {
            std::string s(n, '\0');
            for (char& c : s)
                c = text ? char('a' + random() % 26) : char(random());
            return s;
        };
        // Moved in several pieces, and stored as they are.
        const std::string big = noise(3 << 20, false);
        const std::string media = noise(1 << 20, false);
        const std::string styles = noise(200, true);
        const std::string drawing = noise(300, true);
        const std::string path = file("moved.zip", zipOf({{"a.txt", "first"},
                                                          {"xl/styles.xml", styles},
                                                          {"xl/worksheets/sheet1.xml", big, false},
                                                          {"xl/drawings/drawing1.xml", drawing},
                                                          {"xl/media/image1.png", media, false},
                                                          {"z.txt", "last"}}));
        // Random text, so that what it gains or loses stays in the compressed member.
        auto grown = [&](const std::string& s, int grow) {
            // A positive count appends that many random letters, a negative one cuts that many
            // bytes off the end: drawing's 300 bytes with -250 keep 50.
            return grow > 0 ? s + noise(std::size_t(grow), true)
                            : s.substr(0, s.size() - std::size_t(-grow));
        };
        const std::string newStyles = grown(styles, growStyles);
        const std::string newDrawing = grown(drawing, growDrawing);
        std::vector<ZipMemberChange> changes;
        if (growStyles)
            changes.push_back({"xl/styles.xml", [&](const std::string& old) {
                                   // The new text comes back only when the rewriter passes the
                                   // exact old bytes; otherwise the empty string comes back, and a
                                   // member given wrong bytes cannot pass the checks below.
                                   return old == styles ? newStyles : std::string();
                               }});
        if (growDrawing)
            changes.push_back({"xl/drawings/drawing1.xml", [&](const std::string& old) {
                                   return old == drawing ? newDrawing : std::string();
                               }});
        std::string error;
        // Every data row changes at least one member, so changes is never empty; one change goes
        // through the single-member call, two through the several-member call.
        if (changes.size() == 1)
            QVERIFY2(rewriteZipMember(path, changes[0].member, changes[0].change, &error),
                     error.c_str());
        else
            QVERIFY2(rewriteZipMembers(path, changes, &error), error.c_str());
        ZipArchive archive;
        QVERIFY(archive.open(path));
        const std::pair<const char*, std::string> expected[] = {
            {"a.txt", "first"},
            {"xl/styles.xml", growStyles ? newStyles : styles},
            {"xl/worksheets/sheet1.xml", big},
            {"xl/drawings/drawing1.xml", growDrawing ? newDrawing : drawing},
            {"xl/media/image1.png", media},
            {"z.txt", "last"}};
        // The count is checked too, so the rewrite may neither drop nor add members.
        QCOMPARE(archive.entries().size(), std::size(expected));
        for (const auto& [name, bytes] : expected) {
            const ZipArchive::Entry* entry = archive.find(name);
            QVERIFY(entry);
            std::string content;
            // Each member is read back whole, under a 1 GiB limit, and must match byte for byte,
            // including the stored members that had to move.
            QVERIFY2(archive.read(*entry, std::uint64_t(1) << 30, &content), name);
            QVERIFY2(content == bytes, name);
        }
    }

    // A member named twice or not at all changes nothing.
    void rewriterOfSeveralMembersRefusesWrongNames()
    {
        const std::string bytes =
            zipOf({{"xl/styles.xml", "s"}, {"xl/drawings/drawing1.xml", "d"}});
        const std::string path = file("names.zip", bytes);
        auto same = [](const std::string& s) { return s + "!"; };
        std::string error;
        // The same member named twice must be refused.
        QVERIFY(
            !rewriteZipMembers(path, {{"xl/styles.xml", same}, {"xl/styles.xml", same}}, &error));
        QVERIFY(!error.empty());
        error.clear();
        // A member absent from the archive must be refused, even when the other named member
        // exists.
        QVERIFY(!rewriteZipMembers(
            path, {{"xl/styles.xml", same}, {"xl/drawings/drawing2.xml", same}}, &error));
        QVERIFY(!error.empty());
        QFile back(QString::fromStdString(path));
        QVERIFY(back.open(QIODevice::ReadOnly));
        // Neither refused call may leave any change in the file.
        QCOMPARE(back.readAll().toStdString(), bytes);
    }

    void rewriterRefusesDamagedZips()
    {
        QFETCH(QByteArray, bytes);
        const std::string path = file("damaged.zip", bytes.toStdString());
        std::string error;
        QVERIFY(!rewriteZipMember(
            path, "xl/styles.xml", [](const std::string& s) { return s + "!"; }, &error));
        QVERIFY(!error.empty());
        QFile back(QString::fromStdString(path));
        QVERIFY(back.open(QIODevice::ReadOnly));
        // The damaged file must come out byte for byte as it went in.
        QCOMPARE(back.readAll(), bytes);
    }

    // Files are read within a worksheet's rows: a merged area that runs past
    // row 1,048,576 is left out, though the model could hold it.
    void mergesPastAWorksheetsLastRowAreNotRead()
    {
        Workbook book;
        Sheet& sheet = *book.sheet(1);
        sheet.setValue({1, 1, 1, 1}, "甲");
        sheet.merge({1, 1, 2, 2});
        sheet.merge({4, 1, 5, 2});
        const std::string path = m_dir.filePath(QStringLiteral("merges.xlsx")).toStdString();
        QVERIFY(saveXlsx(book, path));
        std::string error;
        QVERIFY2(rewriteZipMember(
                     path, "xl/worksheets/sheet1.xml",
                     [](std::string xml) {
                         // Seven characters: A4:B5 and its two quotes; the replacement runs one
                         // row past row 1,048,576. If the text is absent the change returns an
                         // empty string.
                         const std::size_t at = xml.find("\"A4:B5\"");
                         return at == std::string::npos
                                    ? std::string()
                                    : xml.replace(at, 7, "\"A1048576:B1048577\"");
                     },
                     &error),
                 error.c_str());
        const auto read = readWorkbook(path, &error);
        QVERIFY2(read, error.c_str());
        // Only A1:B2 may come back; the area that ends one row past the last row is left out.
        QCOMPARE(read->sheet(1)->mergedAreas(), (std::vector<CellRange>{{1, 1, 2, 2}}));
    }

    void sheetModelRefusesOutsideTheGrid()
    {
        Sheet s;
        // Row -5, column 0, a row past kMaxModelRows, a column past kMaxColumns, and a merge whose
        // start lies after its end: none may leave a trace, so the used range stays empty.
        s.setValue({-5, 1, -5, 1}, "x");
        s.setValue({1, 0, 1, 0}, "x");
        s.setValue({kMaxModelRows + 1, 1, kMaxModelRows + 1, 1}, "x");
        s.setValue({1, kMaxColumns + 1, 1, kMaxColumns + 1}, "x");
        s.merge({3, 3, 1, 1});
        QVERIFY(!s.usedRange());
    }
};

// The tests run without a GUI application, and the moc include below is needed because the class
// with Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSheetReader)
#include "tst_sheetreader.moc"
