// Cell texts of crafted .xls, .xlsx and .ods files: each kind of record or
// element the readers take, and the files they must refuse whole.
#include "platform/office/CellRange.h"
#include "platform/office/WorkbookReader.h"
#include "platform/office/XlsReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include <zlib.h>

using namespace office;

namespace
{

// Two bytes, least significant first: 0x0809 becomes 09 08.
std::string u16(unsigned v)
{
    return {char(v & 0xFF), char((v >> 8) & 0xFF)};
}
// Lower 16 bits first, so the 4 bytes are little-endian.
std::string u32(unsigned long v)
{
    return u16(unsigned(v & 0xFFFF)) + u16(unsigned((v >> 16) & 0xFFFF));
}
// Copies the 8 bytes of the double in the host's byte order.
std::string f64(double v)
{
    std::string out(8, '\0');
    std::memcpy(out.data(), &v, 8);
    return out;
}

// --- BIFF8 records -------------------------------------------------------

std::string record(unsigned type, const std::string& data)
{
    return u16(type) + u16(unsigned(data.size())) + data;
}

// The characters of a text, 8 bits each (Latin-1) or 16 (UTF-16LE).
std::string characters(const QString& text, bool wide)
{
    // Narrow output keeps only the low byte of each UTF-16 unit, so it suits Latin-1 text only.
    // Wide output writes each unit, so 𠀾 becomes two units.
    std::string out;
    for (const QChar c : text)
        out += wide ? u16(c.unicode()) : std::string(1, char(c.unicode()));
    return out;
}

// XLUnicodeString: 16-bit count, flags, characters.
std::string xlString(const QString& text, bool wide)
{
    // The count is text.size() in UTF-16 units, so 𠀾 counts as 2.
    return u16(unsigned(text.size())) + char(wide ? 1 : 0) + characters(text, wide);
}

std::string bof(unsigned kind, unsigned version = 0x0600)
{
    // workbookStream uses kind 0x0005 for the workbook globals and 0x0010 for the worksheet.
    return record(0x0809, u16(version) + u16(kind) + std::string(12, '\0'));
}
std::string eof()
{
    return record(0x000A, {});
}
std::string cellHead(unsigned row, unsigned column, unsigned xf = 0)
{
    // Row and column start at 0: cellHead(1, 0) is A2 and cellHead(2, 8) is I3 in the expected
    // texts.
    return u16(row) + u16(column) + u16(xf);
}

struct BiffBook {
    std::string globals;   // records between the workbook's BOF and the sheet list
    std::string sst;       // SST and CONTINUE records, whole
    std::string cells;     // the sheet's cell records
    // Written into both BOF records; the BIFF5 row sets it to 0x0500.
    unsigned version = 0x0600;
};

// A workbook stream with one worksheet "名单".
std::string workbookStream(const BiffBook& b)
{
    // Name length 2, then flag 1 for 16-bit characters, then the name. The leading u16(0) is
    // dropped again by substr(2) where it is used.
    const std::string sheetName = u16(0) + std::string(1, char(2)) + char(1) +
                                  characters(QStringLiteral("名单"), true);
    // Builds the globals with a given sheet offset. The offset is a fixed 4-byte field, so the
    // size measured with 0 stays the same with the real offset, which then points at the sheet BOF
    // that follows at once.
    auto globalsWith = [&](unsigned long offset) {
        return bof(0x0005, b.version) + b.globals +
               record(0x0085, u32(offset) + char(0) + char(0) + sheetName.substr(2)) + b.sst +
               eof();
    };
    const std::size_t offset = globalsWith(0).size();
    // Filler records of type 0 with 16 zero bytes, 20 bytes each, come after the sheet's EOF and
    // bring the stream to at least 4096 bytes.
    std::string stream = globalsWith(offset) + bof(0x0010, b.version) + b.cells + eof();
    // Past the mini stream's cutoff: the container's big sectors only.
    while (stream.size() < 4096)
        stream += record(0x0000, std::string(16, '\0'));
    return stream;
}

// A compound file (512-byte sectors, one FAT sector) of named streams.
std::string compoundFile(const std::vector<std::pair<std::string, std::string>>& streams)
{
    constexpr unsigned long kEnd = 0xFFFFFFFE;
    constexpr unsigned long kFree = 0xFFFFFFFF;
    // Streams therefore start at sector 2, the value the loop tests below write into the FAT and
    // the DIFAT.
    std::vector<unsigned long> fat = {0xFFFFFFFD, kEnd}; // the FAT, the directory
    std::string directory;
    // Each byte of an ASCII name becomes one UTF-16 unit with a terminator, padded to 64 bytes.
    // Then comes the name length in bytes including the terminator ("Workbook" gives 2 * 9 = 18),
    // the type (5 root, 2 stream), the sibling and child ids, with the root's child set to entry
    // 1, and at 0x74 the start sector and size. Each entry is 0x80 bytes.
    auto entry = [](const std::string& name, int type, unsigned long start, unsigned long size) {
        std::string e;
        for (const char c : name)
            e += u16(unsigned(static_cast<unsigned char>(c)));
        e += u16(0);
        e.resize(64, '\0');
        e += u16(unsigned(2 * (name.size() + 1)));
        e += char(type);
        e += char(1);
        e += u32(0xFFFFFFFF) + u32(0xFFFFFFFF) + u32(type == 5 ? 1 : 0xFFFFFFFF);
        e.resize(0x74, '\0');
        e += u32(start) + u32(size) + u32(0);
        return e;
    };
    // The root has no mini stream: end-of-chain start and size 0.
    directory += entry("Root Entry", 5, kEnd, 0);
    std::string data;
    for (const auto& [name, bytes] : streams) {
        const unsigned long first = fat.size();
        // Sectors round up: 513 bytes take 2.
        const std::size_t sectors = (bytes.size() + 511) / 512;
        for (std::size_t i = 0; i < sectors; ++i)
            fat.push_back(i + 1 == sectors ? kEnd : first + i + 1);
        directory += entry(name, 2, first, bytes.size());
        std::string padded = bytes;
        padded.resize(sectors * 512, '\0');
        data += padded;
    }
    // One directory sector holds four 128-byte entries.
    directory.resize(512, '\0');
    // One FAT sector holds 128 entries, and the unused ones are marked free.
    fat.resize(128, kFree);
    std::string header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // After the signature come the version fields, 512-byte and 64-byte sector shifts, 1 FAT
    // sector, the directory at sector 1, the 4096 mini cutoff, no mini FAT, no DIFAT sectors
    // (start at 0x44, count at 0x48), and the first DIFAT slot naming sector 0 for the FAT.
    header += std::string(16, '\0') + u16(0x3E) + u16(3) + u16(0xFFFE) + u16(9) + u16(6) +
              std::string(10, '\0') + u32(1) + u32(1) + u32(0) + u32(4096) + u32(kEnd) + u32(0) +
              u32(kEnd) + u32(0) + u32(0);
    // Fills the other DIFAT slots of the 512-byte header with free.
    while (header.size() < 512)
        header += u32(kFree);
    std::string fatSector;
    for (const unsigned long s : fat)
        fatSector += u32(s);
    // Sector n sits at byte 512 * (n + 1): the FAT at 512, the directory at 1024, streams from
    // 1536.
    return header + fatSector + directory + data;
}

// --- zip packages --------------------------------------------------------

std::string zipOf(const std::vector<std::pair<std::string, std::string>>& parts)
{
    std::string out;
    std::string central;
    for (const auto& [name, data] : parts) {
        const unsigned long crc =
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()));
        // Version 20, flags, method, time and date are all 0, then the CRC, the two sizes and the
        // name length.
        const std::string common = u16(20) + u16(0) + u16(0) + u16(0) + u16(0) + u32(crc) +
                                   u32(data.size()) + u32(data.size()) + u16(unsigned(name.size()));
        // out.size() is read before the local entry is appended, so it is the offset of this
        // entry's local header.
        central += u32(0x02014b50) + u16(20) + common + u16(0) + u16(0) + u16(0) + u16(0) +
                   u32(0) + u32(out.size()) + name;
        out += u32(0x04034b50) + common + u16(0) + name + data;
    }
    // The central directory starts right after the last local entry; the end record gives its size
    // and this offset.
    const std::size_t at = out.size();
    out += central + u32(0x06054b50) + u16(0) + u16(0) + u16(unsigned(parts.size())) +
           u16(unsigned(parts.size())) + u32(central.size()) + u32(at) + u16(0);
    return out;
}

const char* const kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::string xlsx(const std::string& sheetData, const std::string& sharedStrings = {})
{
    std::string rels = std::string("<Relationships xmlns=\"http://schemas.openxmlformats.org/"
                                   "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"") +
                       kRel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    std::vector<std::pair<std::string, std::string>> parts = {
        {"xl/workbook.xml", std::string("<workbook xmlns=\"") + kMain + "\" xmlns:r=\"" + kRel +
                                "\"><sheets><sheet name=\"名单\" sheetId=\"1\" r:id=\"rId1\"/>"
                                "</sheets></workbook>"},
        {"xl/worksheets/sheet1.xml",
         std::string("<worksheet xmlns=\"") + kMain + "\"><sheetData>" + sheetData +
             "</sheetData></worksheet>"}};
    // With no shared strings there is neither the part nor its relationship. The rels part is
    // added last because rId2 may still be appended to it.
    if (!sharedStrings.empty()) {
        rels += std::string("<Relationship Id=\"rId2\" Type=\"") + kRel +
                "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        parts.push_back({"xl/sharedStrings.xml",
                         std::string("<sst xmlns=\"") + kMain + "\">" + sharedStrings + "</sst>"});
    }
    parts.push_back({"xl/_rels/workbook.xml.rels", rels + "</Relationships>"});
    return zipOf(parts);
}

std::string ods(const std::string& rows)
{
    // mimetype comes first, and the rows go into one table named 名单.
    return zipOf(
        {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
         {"content.xml",
          "<office:document-content "
          "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
          "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
          "<office:spreadsheet><table:table table:name=\"名单\">" +
              rows + "</table:table></office:spreadsheet></office:body></office:document-content>"}});
}

std::string utf8(const QString& s)
{
    return s.toStdString();
}

// Every cell of sheet 1 as "A1=text", in row order, or "!" + the refusal.
QString readBack(const std::string& bytes, const char* suffix)
{
    // Writes the bytes to a temporary file named with the given suffix, so the reader sees a real
    // path.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.") + QLatin1String(suffix));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QStringLiteral("!cannot write");
    f.write(bytes.data(), qint64(bytes.size()));
    f.close();
    std::string error;
    const auto book = readWorkbook(path.toStdString(), &error);
    if (!book)
        return QStringLiteral("!") + QString::fromStdString(error);
    QStringList cells;
    const Sheet& sheet = *book->sheet(1);
    // Visits cells in key order, which the expected texts give in row order (A2 B2 I3). Entries
    // with text 0 are skipped, so a formula whose result is empty text produces no "K1=" part.
    sheet.grid().forEachInOrder([&](std::uint64_t key, const Sheet::Entry& entry) {
        if (entry.text == 0)
            return;
        // The key splits into a column letter and a 1-based row: the cell at row 2, column 8
        // prints as I3.
        cells << QString::fromStdString(columnName(keyColumn(key)) + std::to_string(keyRow(key)) +
                                        "=" + sheet.textAt(entry.text));
    });
    return cells.join(u' ');
}

QString repeated(const QString& piece, int count)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

} // namespace

class TestCellReading : public QObject
{
    Q_OBJECT
  private Q_SLOTS:
    void xlsRecords_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("cells"); // or "!" + the refusal
        // Puts the built stream into a compound file as its only stream, "Workbook".
        auto bytes = [](const BiffBook& b) {
            const std::string stream = workbookStream(b);
            const std::string file = compoundFile({{"Workbook", stream}});
            return QByteArray(file.data(), qsizetype(file.size()));
        };
        const QString latin = repeated(QStringLiteral("abcd"), 30);   // 120 characters
        const QString han = repeated(QStringLiteral("公讳德华𠀾"), 20); // 120 UTF-16 units
        {
            // One SST text over three records: 8-bit characters in the SST,
            // 16-bit ones after the option byte of the first CONTINUE, 8-bit
            // again in the second; a rich text's runs and phonetic block
            // after it, in the CONTINUE; then a text starting a record.
            BiffBook b;
            // 3 texts in total and 3 unique, then the first text claims 300 characters with 8-bit
            // flags: 120 Latin, then 120 UTF-16 units after the CONTINUE option byte 1, then 60
            // from "xy" after option byte 0. The second text has 2 runs and a 6-byte phonetic
            // block after 甲乙. The third starts the last CONTINUE whole.
            const std::string head = u32(3) + u32(3) + u16(300) + char(0);
            b.sst = record(0x00FC, head + characters(latin, false)) +
                    record(0x003C, char(1) + characters(han, true)) +
                    record(0x003C, char(0) + characters(repeated(QStringLiteral("xy"), 30), false) +
                                       u16(2) + char(0x0D) + u16(2) + u32(6) + characters(QStringLiteral("甲乙"), true) +
                                       u32(0) + u32(0) + std::string(6, '\0')) +
                    record(0x003C, u16(2) + char(1) + characters(QStringLiteral("長房"), true));
            // Three SST-index cells: A2 takes text 0, B2 text 1, I3 text 2.
            b.cells = record(0x00FD, cellHead(1, 0) + u32(0)) + record(0x00FD, cellHead(1, 1) + u32(1)) +
                      record(0x00FD, cellHead(2, 8) + u32(2));
            QTest::newRow("SST text over CONTINUE records")
                << bytes(b)
                << QStringLiteral("A2=") + latin + han + repeated(QStringLiteral("xy"), 30) +
                       QStringLiteral(" B2=甲乙 I3=長房");
        }
        {
            BiffBook b;
            // RK forms as the expected texts show: low bits 2 give the integer 20, low bits 3 give
            // 1234 / 100 = 12.34. The MULRK's final u16(4) is its last column, E. Formula results
            // marked by 0xFFFF at the end hold FALSE, empty text (no K1 in the output) or text
            // taken from the next STRING record. That record's 6 characters, 2 wide and 4 narrow,
            // run on into a CONTINUE, and the shared-formula record before it must be passed over.
            b.cells = record(0x0204, cellHead(0, 0) + xlString(QStringLiteral("生平𠀾"), true)) +
                      record(0x027E, cellHead(0, 1) + u32((20u << 2) | 2)) +         // integer 20
                      record(0x027E, cellHead(0, 2) + u32((1234u << 2) | 3)) +       // 12.34
                      record(0x00BD, cellHead(0, 3) + u32((7u << 2) | 2) + u16(0) +
                                         u32((8u << 2) | 2) + u16(4)) +                  // D1, E1
                      record(0x0203, cellHead(0, 5) + f64(13800000000.0)) +
                      record(0x0205, cellHead(0, 6) + char(1) + char(0)) +              // TRUE
                      record(0x0205, cellHead(0, 7) + char(0x07) + char(1)) +           // #DIV/0!
                      record(0x0006, cellHead(0, 8) + f64(21) + u16(0) + u32(0) + u16(0)) +
                      record(0x0006, cellHead(0, 9) + std::string("\x01\0\0\0\0\0\xFF\xFF", 8) +
                                         u16(0) + u32(0) + u16(0)) +                    // FALSE
                      record(0x0006, cellHead(0, 10) + std::string("\x03\0\0\0\0\0\xFF\xFF", 8) +
                                         u16(0) + u32(0) + u16(0)) +                    // ""
                      record(0x0006, cellHead(0, 11) + std::string("\0\0\0\0\0\0\xFF\xFF", 8) +
                                         u16(0) + u32(0) + u16(0)) +
                      record(0x04BC, std::string(8, '\0')) +                            // shared formula
                      record(0x0207, u16(6) + char(1) + characters(QStringLiteral("湖南"), true)) +
                      record(0x003C, char(0) + characters(QStringLiteral("abcd"), false));
            QTest::newRow("LABEL, RK, MULRK, NUMBER, BOOLERR, FORMULA and STRING")
                << bytes(b)
                << QStringLiteral("A1=生平𠀾 B1=20 C1=12.34 D1=7 E1=8 F1=13800000000 G1=TRUE "
                                  "H1=#DIV/0! I1=21 J1=FALSE L1=湖南abcd");
        }
        {
            // Number formats: XF 0 general, 1 built-in date (14), 2 a
            // custom date-time, 3 a custom time; the 1904 date system.
            for (const bool date1904 : {false, true}) {
                BiffBook b;
                if (date1904)
                    b.globals += record(0x0022, u16(1));
                b.globals += record(0x041E, u16(164) + xlString(QStringLiteral("yyyy-mm-dd hh:mm:ss"), false)) +
                             record(0x041E, u16(165) + xlString(QStringLiteral("[h]:mm:ss"), false));
                for (const unsigned format : {0u, 14u, 164u, 165u})
                    b.globals += record(0x00E0, u16(0) + u16(format) + std::string(16, '\0'));
                // The two serials differ by 1462 days, the gap between the systems. 0.5208333 days
                // is 12.5 hours, so C1 shows 12:30:00. For the RK 0.52, 0.52 * 24 = 12.48 hours,
                // which is 12:28:48.
                const double serial = date1904 ? 37986 : 39448; // 2008-01-01
                b.cells = record(0x0203, cellHead(0, 0, 0) + f64(serial)) +
                          record(0x0203, cellHead(0, 1, 1) + f64(serial)) +
                          record(0x0203, cellHead(0, 2, 2) + f64(serial + 0.5208333333333334)) +
                          record(0x027E, cellHead(0, 3, 3) + u32((52u << 2) | 3)); // 0.52
                QTest::newRow(date1904 ? "dates, 1904 system" : "dates, 1900 system")
                    << bytes(b)
                    << QStringLiteral("A1=%1 B1=2008-01-01 C1=2008-01-01 12:30:00 D1=12:28:48")
                           .arg(date1904 ? 37986 : 39448);
            }
        }
        {
            BiffBook b;
            // Any FILEPASS record refuses the whole book with the password message.
            b.globals = record(0x002F, u16(1) + std::string(52, '\0'));
            QTest::newRow("password (FILEPASS)") << bytes(b) << QStringLiteral("!") + QString::fromUtf8(kPasswordProtected);
        }
        {
            BiffBook b;
            // A NaN formula result is refused, naming E3 (row 2, column 4).
            b.cells = record(0x0006, cellHead(2, 4) + f64(std::numeric_limits<double>::quiet_NaN()) +
                                         u16(0) + u32(0) + u16(0));
            QTest::newRow("a NaN formula result")
                << bytes(b) << QStringLiteral("!工作表“名单”的单元格E3的数值无法读取（不是有效的数）");
        }
        {
            BiffBook b;
            // A text-result formula followed by a NUMBER record instead of its STRING is refused,
            // naming I2.
            b.cells = record(0x0006, cellHead(1, 8) + std::string("\0\0\0\0\0\0\xFF\xFF", 8) +
                                         u16(0) + u32(0) + u16(0)) +
                      record(0x0203, cellHead(1, 9) + f64(1));
            QTest::newRow("a text formula without its STRING")
                << bytes(b) << QStringLiteral("!工作表“名单”的单元格I2的公式的文字结果无法读取");
        }
        {
            BiffBook b;
            // The SST claims 50 characters but holds only 5, so the record is reported as damaged.
            b.sst = record(0x00FC, u32(1) + u32(1) + u16(50) + char(0) + "short");
            b.cells = record(0x00FD, cellHead(1, 0) + u32(0));
            QTest::newRow("an SST text cut short") << bytes(b) << QStringLiteral("!.xls文件的记录已损坏");
        }
        {
            BiffBook b;
            b.sst = record(0x00FC, u32(1) + u32(1) + xlString(QStringLiteral("甲"), true));
            // The SST holds one text, so index 5 does not exist and B2 is refused.
            b.cells = record(0x00FD, cellHead(1, 1) + u32(5));
            QTest::newRow("a shared text that is missing")
                << bytes(b) << QStringLiteral("!工作表“名单”的单元格B2的文字无法读取（共享文字5不存在）");
        }
        {
            // 32768 characters (8 bits each): the SST record and four CONTINUE records.
            BiffBook b;
            const std::string chars(32768, 'a');
            b.sst = record(0x00FC, u32(1) + u32(1) + u16(32768) + char(0) + chars.substr(0, 8000));
            // Chunks of 8000 start at 8000, 16000, 24000 and 32000, the last holding 768
            // characters. The total is one over the 32767 limit.
            for (std::size_t at = 8000; at < chars.size(); at += 8000)
                b.sst += record(0x003C, char(0) + chars.substr(at, 8000));
            b.cells = record(0x00FD, cellHead(1, 8) + u32(0));
            QTest::newRow("a text over the cell limit")
                << bytes(b) << QStringLiteral("!工作表“名单”的单元格I2超过32767个字");
        }
        {
            BiffBook b;
            // Both BOF records carry 0x0500, and the reader asks for the newer format.
            b.version = 0x0500;
            QTest::newRow("Excel 95 (BIFF5)")
                << bytes(b) << QStringLiteral("!只能读取Excel 97及以后格式的.xls文件，请先在电子表格程序中另存为.xlsx");
        }
        {
            // A DIFAT sector (the stream's) that names no FAT sector and
            // leads back to itself, with a count of four billion.
            std::string loop;
            for (int i = 0; i < 127; ++i)
                loop += u32(0xFFFFFFFF);
            // The last DIFAT slot names sector 2 as the next DIFAT sector. Sector 2 is where
            // "Filler" starts, so the chain points back to itself.
            loop += u32(2);
            std::string file = compoundFile({{"Filler", loop}});
            // Header offset 0x44 gets the DIFAT start 2 and 0x48 a count of 0xFFFFFFFF. The reader
            // must report a damaged structure rather than follow the chain forever.
            file.replace(0x44, 8, u32(2) + u32(0xFFFFFFFF));
            QTest::newRow("a DIFAT chain that loops")
                << QByteArray(file.data(), qsizetype(file.size())) << QStringLiteral("!.xls文件的结构已损坏");
        }
        {
            // The Workbook stream's last sector leads back to its first, and
            // its size claims more than the file holds: the walk stops at the
            // file's sector count, never at the FAT's.
            const std::string stream = workbookStream(BiffBook{});
            std::string file = compoundFile({{"Workbook", stream}});
            const std::size_t sectors = (stream.size() + 511) / 512;
            // The FAT sector starts at byte 512 and entry n sits 4n bytes in. The Workbook's last
            // sector is 2 + sectors - 1, and its entry is set back to 2.
            file.replace(512 + 4 * (2 + sectors - 1), 4, u32(2));
            // The directory's second entry starts at 1024 + 128, and its size field sits at 0x78
            // within the entry.
            file.replace(1024 + 128 + 0x78, 4, u32(60000));
            QTest::newRow("a Workbook chain that loops, its size past the file")
                << QByteArray(file.data(), qsizetype(file.size())) << QStringLiteral("!.xls文件的结构已损坏");
        }
        {
            // Even opened as .xls, a compound file with EncryptionInfo and EncryptedPackage
            // streams is refused with the password message.
            const std::string file = compoundFile(
                {{"EncryptionInfo", std::string(4096, '\x04')}, {"EncryptedPackage", std::string(4096, '\x07')}});
            QTest::newRow("an encrypted .xlsx")
                << QByteArray(file.data(), qsizetype(file.size()))
                << QStringLiteral("!") + QString::fromUtf8(kPasswordProtected);
        }
    }
    void xlsRecords()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, cells);
        QCOMPARE(readBack(file.toStdString(), "xls"), cells);
    }

    void xlsxTexts_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("cells");
        auto bytes = [](const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); };
        // _x000D_ and _x0041_ decode, &#10; is a newline, and _x005F_ escapes the underscore that
        // follows it. _xZZZZ_ and the two-digit _x41_ are kept as written. _xD840__xDC3E_ joins
        // into one character, 𠀾, and the runs of a rich text are joined.
        QTest::newRow("escapes in shared and inline strings")
            << bytes(xlsx("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                          "<c r=\"C1\" t=\"inlineStr\"><is><t>甲_x000d_&#10;乙_x0041__x41_</t></is></c>"
                          "<c r=\"D1\" t=\"str\"><f>A1</f><v>见_x005F_x0041_号</v></c></row>",
                          "<si><t>公讳德华。_x000D_&#10;幼而颖悟。</t></si>"
                          "<si><r><t>_x005F_x0041_</t></r><r><t>_xZZZZ__xD840__xDC3E_</t></r></si>"))
            << QStringLiteral("A1=公讳德华。\r\n幼而颖悟。 B1=_x0041__xZZZZ_𠀾 C1=甲\r\n乙A_x41_ D1=见_x0041_号");
        // A formula with an empty <v> refuses the whole book.
        QTest::newRow("a formula saved with an empty result")
            << bytes(xlsx("<row r=\"2\"><c r=\"E2\"><f>E1+1</f><v></v></c></row>"))
            << QStringLiteral("!工作表“名单”的单元格E2的公式没有保存计算结果（请先在电子表格程序中打开此文件并保存，再导入）");
        // A text formula with an empty result adds no cell, so only A2 appears.
        QTest::newRow("a text formula whose result is empty")
            << bytes(xlsx("<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"I2\" t=\"str\"><f>\"\"</f><v></v></c></row>"))
            << QStringLiteral("A2=1");
        QTest::newRow("a row written twice")
            << bytes(xlsx("<row r=\"2\"><c r=\"A2\"><v>1</v></c></row><row r=\"3\"><c r=\"A3\"><v>2</v></c></row>"
                          "<row r=\"3\"><c r=\"B3\"><v>3</v></c></row>"))
            << QStringLiteral("!工作表“名单”的第3行出现了两次");
        // A date-time at midnight prints as the date alone.
        QTest::newRow("ISO dates")
            << bytes(xlsx("<row r=\"1\"><c r=\"A1\" t=\"d\"><v>1987-12-30T12:30:00</v></c>"
                          "<c r=\"B1\" t=\"d\"><v>2008-01-01T00:00:00</v></c></row>"))
            << QStringLiteral("A1=1987-12-30 12:30:00 B1=2008-01-01");
        // Zoned times are moved to UTC: 20:00 at -05:00 is 01:00 the next day, and 02:00 at +08:00
        // is 18:00 the day before.
        QTest::newRow("ISO dates with a zone, taken to UTC")
            << bytes(xlsx("<row r=\"1\"><c r=\"A1\" t=\"d\"><v>1987-12-30T00:00:00.000Z</v></c>"
                          "<c r=\"B1\" t=\"d\"><v>1987-12-30T20:00:00-05:00</v></c>"
                          "<c r=\"C1\" t=\"d\"><v>1987-12-30T02:00:00+08:00</v></c></row>"))
            << QStringLiteral("A1=1987-12-30 B1=1987-12-31 01:00:00 C1=1987-12-29 18:00:00");
        // Reading goes on past column A, so the unknown type "x" in N1 refuses the book.
        QTest::newRow("every column read: a cell in N is checked")
            << bytes(xlsx("<row r=\"1\"><c r=\"A1\"><v>0.30000000000000004</v></c>"
                          "<c r=\"N1\" t=\"x\"><v>?</v></c></row>"))
            << QStringLiteral("!工作表“名单”的单元格N1的类型“x”无法读取");
    }
    void xlsxTexts()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, cells);
        QCOMPARE(readBack(file.toStdString(), "xlsx"), cells);
    }

    void odsTexts_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("cells");
        auto bytes = [](const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); };
        auto cell = [](const QString& text) {
            return "<table:table-cell office:value-type=\"string\"><text:p>" + utf8(text) +
                   "</text:p></table:table-cell>";
        };
        // PT36H00M01.6S keeps hours past 24 and rounds 1.6 seconds to 2.
        QTest::newRow("times and date-times in the form of the other formats")
            << bytes(ods("<table:table-row>"
                         "<table:table-cell office:value-type=\"time\" office:time-value=\"PT12H30M00S\"/>"
                         "<table:table-cell office:value-type=\"date\" office:date-value=\"1987-12-30T12:30:00\"/>"
                         "<table:table-cell office:value-type=\"date\" office:date-value=\"2008-01-01\"/>"
                         "<table:table-cell office:value-type=\"time\" office:time-value=\"PT36H00M01.6S\"/>"
                         "</table:table-row>"))
            << QStringLiteral("A1=12:30:00 B1=1987-12-30 12:30:00 C1=2008-01-01 D1=36:00:02");
        // The second row's empty first cell places the formula in B2, and a formula with no value
        // type is refused.
        QTest::newRow("a formula saved without its result")
            << bytes(ods("<table:table-row>" + cell(QStringLiteral("德华")) +
                         "</table:table-row><table:table-row><table:table-cell/>"
                         "<table:table-cell table:formula=\"of:=[.A1]&amp;1\"/></table:table-row>"))
            << QStringLiteral("!工作表“名单”的单元格B2的公式没有保存计算结果（请先在电子表格程序中打开此文件并保存，再导入）");
        // A string value type with no string value and no paragraph is still refused.
        QTest::newRow("a text formula without its result (odfpy)")
            << bytes(ods("<table:table-row>" + cell(QStringLiteral("德华")) +
                         "<table:table-cell office:value-type=\"string\" table:formula=\"of:=[.A1]\"/>"
                         "</table:table-row>"))
            << QStringLiteral("!工作表“名单”的单元格B1的公式没有保存计算结果（请先在电子表格程序中打开此文件并保存，再导入）");
        // The formula giving "" with an empty paragraph adds no cell, so B1 is absent.
        QTest::newRow("an empty text result (LibreOffice) and a text result")
            << bytes(ods("<table:table-row>" + cell(QStringLiteral("德华")) +
                         "<table:table-cell table:formula=\"of:=&quot;&quot;\"><text:p/></table:table-cell>"
                         "<table:table-cell table:formula=\"of:=[.A1]\" office:value-type=\"string\" "
                         "office:string-value=\"德华\"><text:p>德华</text:p></table:table-cell>"
                         "</table:table-row>"))
            << QStringLiteral("A1=德华 C1=德华");
        {
            // Data styles as LibreOffice writes them: grouping, text embedded
            // among the digits, a percentage, sections through style:map; a
            // column's default cell style, and a paragraph that is not what
            // the style shows.
            const std::string styles =
                "<office:automatic-styles>"
                "<number:number-style style:name=\"N1\"><number:number number:decimal-places=\"2\" "
                "number:min-integer-digits=\"1\" number:grouping=\"true\"/></number:number-style>"
                "<number:number-style style:name=\"N2\"><number:number number:decimal-places=\"0\" "
                "number:min-integer-digits=\"12\"><number:embedded-text number:position=\"8\">-"
                "</number:embedded-text></number:number></number:number-style>"
                "<number:percentage-style style:name=\"N3\"><number:number number:decimal-places=\"1\" "
                "number:min-integer-digits=\"1\"/><number:text>%</number:text></number:percentage-style>"
                "<number:number-style style:name=\"N4P0\"><number:number number:decimal-places=\"0\" "
                "number:min-integer-digits=\"1\"/></number:number-style>"
                "<number:number-style style:name=\"N4\"><number:text>(</number:text><number:number "
                "number:decimal-places=\"0\" number:min-integer-digits=\"1\"/><number:text>)</number:text>"
                "<style:map style:condition=\"value()&gt;=0\" style:apply-style-name=\"N4P0\"/>"
                "</number:number-style>"
                "<number:number-style style:name=\"N5\"><number:fraction number:min-numerator-digits=\"1\"/>"
                "</number:number-style>"
                "<style:style style:name=\"ce1\" style:family=\"table-cell\" style:data-style-name=\"N1\"/>"
                "<style:style style:name=\"ce2\" style:family=\"table-cell\" style:data-style-name=\"N2\"/>"
                "<style:style style:name=\"ce3\" style:family=\"table-cell\" style:data-style-name=\"N3\"/>"
                "<style:style style:name=\"ce4\" style:family=\"table-cell\" style:data-style-name=\"N4\"/>"
                "<style:style style:name=\"ce5\" style:family=\"table-cell\" style:data-style-name=\"N5\"/>"
                "</office:automatic-styles>";
            // Every paragraph is "?", so the text a test expects can only come from the value and
            // its style.
            auto number = [](const char* style, const char* value) {
                return std::string("<table:table-cell ") + (style ? std::string("table:style-name=\"") + style + "\" " : "") +
                       "office:value-type=\"float\" office:value=\"" + value + "\"><text:p>?</text:p></table:table-cell>";
            };
            // The first five columns have no default style, and the sixth, F, defaults to ce2.
            auto book = [&](const std::string& rows) {
                const std::string content =
                    "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                    "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\">" + styles +
                    "<office:body><office:spreadsheet><table:table table:name=\"名单\">"
                    "<table:table-column table:number-columns-repeated=\"5\"/>"
                    "<table:table-column table:default-cell-style-name=\"ce2\"/>" + rows +
                    "</table:table></office:spreadsheet></office:body></office:document-content>";
                return zipOf({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", content}});
            };
            // ce1 groups and keeps 2 decimals: 1,234,567.89. ce3 gives 0.255 as 25.5%. ce4 puts -5
            // in parentheses, while 7 meets value() >= 0 and takes N4P0. E1 prints the shortest
            // form, 0.3. F1 takes ce2 from its column: 12 digits, 000088886666, with "-" embedded
            // 8 digits from the right.
            QTest::newRow("data styles")
                << bytes(book("<table:table-row>" + number("ce1", "1234567.891") + number("ce3", "0.255") +
                              number("ce4", "-5") + number("ce4", "7") + number(nullptr, "0.30000000000000004") +
                              number(nullptr, "88886666") + "</table:table-row>"))
                << QStringLiteral("A1=1,234,567.89 B1=25.5% C1=(5) D1=7 E1=0.3 F1=0000-88886666");
            QTest::newRow("a fraction style")
                << bytes(book("<table:table-row>" + number("ce5", "1.5") + "</table:table-row>"))
                << QStringLiteral("!工作表“名单”的单元格A1的数字格式无法照样读取（请先在电子表格程序中把它改为常规、数值或文本格式，再导入）");
        }
        // 20000 + 12767 = 32767 characters, although it is 52767 UTF-16 units. The limit counts
        // characters, so this text passes.
        const QString wide = repeated(QStringLiteral("𠀾"), 20000) + repeated(QStringLiteral("德"), 12767);
        QTest::newRow("32767 characters, 20000 beyond the BMP")
            << bytes(ods("<table:table-row>" + cell(wide) + "</table:table-row>"))
            << QStringLiteral("A1=") + wide;
        // 16384 + 16383 is 32767 characters, so for the row to be refused the join between the two
        // paragraphs must count as one more, giving 32768.
        QTest::newRow("32768 characters, in two paragraphs")
            << bytes(ods("<table:table-row><table:table-cell office:value-type=\"string\"><text:p>" +
                         utf8(repeated(QStringLiteral("𠀾"), 16384)) + "</text:p><text:p>" +
                         utf8(repeated(QStringLiteral("德"), 16383)) + "</text:p></table:table-cell></table:table-row>"))
            << QStringLiteral("!工作表“名单”的单元格A1超过32767个字");
    }
    void odsTexts()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, cells);
        QCOMPARE(readBack(file.toStdString(), "ods"), cells);
    }
};

QTEST_GUILESS_MAIN(TestCellReading)
#include "tst_cellreading.moc"
