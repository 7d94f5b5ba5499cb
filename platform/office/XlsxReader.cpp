/*
 * Reads an .xlsx package into a Workbook. The zip is opened and every entry checked. Relationships
 * lead from the package root to the workbook part, and from there to the shared strings, styles
 * and each worksheet. Shared strings and styles are read first into a BookContext that every
 * worksheet read consults, and cellText turns each <c> element into the text the sheet shows. A
 * refuse call ends the whole read. A refuseSheet call is caught in readPackage and kept as that
 * sheet's problem. One ReadBudget limits cells and text across all sheets.
 */
#include "platform/office/XlsxReader.h"

#include "platform/office/CellDates.h"
#include "platform/office/CellRange.h"
#include "platform/office/NumberFormat.h"
#include "platform/office/ReadRefusal.h"
#include "platform/office/SheetFormat.h"
#include "platform/office/WorkbookReader.h"
#include "platform/office/ZipArchive.h"
#include "platform/office/ZipEntryDevice.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace office
{

namespace
{

// fromRawData does not copy, so the string must outlive the reader; each caller keeps `data` as a
// local beside `xml` for that reason.
QXmlStreamReader xmlOf(const std::string& data)
{
    return QXmlStreamReader(QByteArray::fromRawData(data.data(), qsizetype(data.size())));
}

// The device is checked before the parser, so an inflation failure is reported as itself rather
// than as the broken XML it leaves behind.
void checkXml(const QXmlStreamReader& xml, const std::string& part)
{
    if (const auto* zip = dynamic_cast<const ZipEntryDevice*>(xml.device()); zip && zip->failed())
        refuse(zip->error());
    if (xml.hasError())
        refuse(part + "的内容有误（第" + std::to_string(xml.lineNumber()) + "行）");
}

std::string attribute(const QXmlStreamReader& xml, QLatin1String name)
{
    return xml.attributes().value(name).toString().toStdString();
}

// The relationship id (r:id) of the element the reader stands on.
std::string relationshipId(const QXmlStreamReader& xml)
{
    // Matches the local name "id" in any namespace whose URI contains "relationships", so the
    // prefix the file uses does not matter.
    for (const QXmlStreamAttribute& a : xml.attributes())
        if (a.name() == u"id" && a.namespaceUri().contains(u"relationships"))
            return a.value().toString().toStdString();
    return {};
}

// Folder of a part name, with its slash ("xl/" of "xl/workbook.xml").
std::string folderOf(const std::string& part)
{
    // For the root part "" there is no slash, so the folder is "" and its relationships file
    // becomes "_rels/.rels".
    const auto slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship target as a part name of the package: an absolute target
// ("/xl/worksheets/sheet1.xml") from the package root, a relative one from
// the folder of the part that holds the relationship; "." and ".." resolved.
std::string resolveTarget(const std::string& sourceFolder, const std::string& target)
{
    // Example: folder "xl/" and target "../docProps/app.xml" join to "xl/../docProps/app.xml". The
    // ".." pops "xl", which gives "docProps/app.xml". A ".." at the root is dropped rather than
    // leaving the package, and empty segments from "//" are skipped.
    const std::string joined =
        !target.empty() && target.front() == '/' ? target.substr(1) : sourceFolder + target;
    std::vector<std::string> names;
    std::size_t start = 0;
    // The loop runs to start == size so that the segment after the last slash is also taken.
    while (start <= joined.size()) {
        // find returns npos on the last segment; min clamps it to the end of the string.
        const auto end = std::min(joined.find('/', start), joined.size());
        const std::string name = joined.substr(start, end - start);
        if (name == "..") {
            if (!names.empty())
                names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& name : names)
        out += (out.empty() ? "" : "/") + name;
    return out;
}

bool endsWith(const std::string& s, std::string_view tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

struct Relationship {
    std::string type;
    std::string part;
};

// Appended after the cell's location in a sheet refusal.
constexpr const char* kNoSavedResult =
    "的公式没有保存计算结果（请先在电子表格程序中打开此文件并保存，再导入）";

std::string numberFormatProblem(const std::string& code)
{
    return "的数字格式“" + code +
           "”无法照样读取（请先在电子表格程序中把它改为常规、数值或文本格式，再导入）";
}

// An ST_Xstring as its text: "_xHHHH_" stands for the UTF-16 unit HHHH
// ("_x000D_" a carriage return, "_x005F_" the underscore that keeps a
// literal "_x0041_" as written).
QString decodeEscapes(const QString& text)
{
    // Fast path: without "_x" nothing can be escaped.
    if (!text.contains(u"_x"))
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        // The closing underscore must sit at i + 6, so an escape needs seven characters from i.
        if (text[i] == u'_' && i + 6 < n && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = true;
            // Both tests are needed: a non-Latin-1 character becomes 0 in toLatin1, and only ASCII
            // hex digits are accepted. Example: "_x005F_x0041_" decodes "_x005F_" to "_". It then
            // resumes at "x0041_", which no longer starts with "_", so the text stays literal.
            for (qsizetype k = i + 2; k < i + 6 && ok; ++k)
                ok = std::isxdigit(static_cast<unsigned char>(text[k].toLatin1())) != 0 &&
                     text[k].unicode() < 0x80;
            if (ok) {
                out.append(QChar(char16_t(text.mid(i + 2, 4).toUShort(nullptr, 16))));
                i += 6;
                continue;
            }
        }
        out.append(text[i]);
    }
    return out;
}

// Text of the element the reader stands on: its <t> children and those of
// its rich text runs <r>, without phonetic guides <rPh>. Reads to its end.
std::string richText(QXmlStreamReader& xml)
{
    QString text;
    // Depth starts at 1 for the element the reader stands on, so the loop stops at that element's
    // own end tag.
    int depth = 1;
    int skipDepth = 0; // inside <rPh> or <phoneticPr>
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            // skipDepth records where the skipped element opened, so any <t> inside it is ignored
            // until its end tag returns to that depth.
            if (skipDepth == 0 && (xml.name() == u"rPh" || xml.name() == u"phoneticPr"))
                skipDepth = depth;
            else if (skipDepth == 0 && xml.name() == u"t") {
                // readElementText consumes the end tag of <t>, so the depth is lowered here; no
                // EndElement for it will come.
                text += decodeEscapes(xml.readElementText(QXmlStreamReader::IncludeChildElements));
                --depth;
                // Kept long enough to be refused by its character count
                // where a cell that is read uses it, never longer.
                if (std::size_t(text.size()) > 2 * kMaxCellText + 2)
                    text.truncate(qsizetype(2 * kMaxCellText + 2));
            }
            break;
        case QXmlStreamReader::EndElement:
            if (depth == skipDepth)
                skipDepth = 0;
            --depth;
            break;
        default:
            break;
        }
    }
    return text.toStdString();
}

// "B12" as 1-based row and column; false outside the grid.
bool parseCellReference(std::string_view reference, std::int64_t* row, std::int64_t* column)
{
    std::size_t i = 0;
    std::int64_t c = 0;
    // The bound on c stops the sum before it can overflow. Letters left unread then fail the
    // full-length check below. "B12" gives column 2 and row 12.
    while (i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z' && c <= kMaxColumns)
        c = c * 26 + (reference[i++] - 'A' + 1);
    std::int64_t r = 0;
    const std::size_t digits = i;
    while (i < reference.size() && reference[i] >= '0' && reference[i] <= '9' && r <= kMaxRows)
        r = r * 10 + (reference[i++] - '0');
    // The checks reject, in order: no letters, no digits, trailing characters (lowercase, "$", too
    // many digits), and values outside the grid.
    if (digits == 0 || i == digits || i != reference.size() || c < 1 || c > kMaxColumns || r < 1 ||
        r > kMaxRows)
        return false;
    *row = r;
    *column = c;
    return true;
}

std::string cellName(std::int64_t row, std::int64_t column)
{
    return columnName(int(column)) + std::to_string(row);
}

bool parseNumber(std::string_view text, double* value)
{
    // Only spaces, tabs and newlines are trimmed. A leading '+' is removed because from_chars
    // rejects it. isfinite rejects "inf" and "nan", which from_chars accepts.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size() &&
           std::isfinite(*value);
}

class Package
{
  public:
    // A Package exists only for an archive that opened and passed every check below.
    explicit Package(const std::string& path)
    {
        if (!m_zip.open(path))
            refuse(m_zip.error());
        // Every entry is inflated once and checked (sizes, CRC) before any
        // is used: a damaged archive is refused whole.
        std::uint64_t total = 0;
        for (const ZipArchive::Entry& entry : m_zip.entries()) {
            // The running sum of declared sizes is checked before each entry is inflated. Reading
            // with a null output only verifies the entry.
            total += entry.uncompressedSize;
            if (total > kMaxZipBytes)
                refuse("文件太大（解压后超过" + sizeInWords(kMaxZipBytes) + "）");
            if (!m_zip.read(entry, kMaxZipEntryBytes, nullptr))
                refuse(m_zip.error());
        }
    }

    bool has(const std::string& part) const { return m_zip.find(part) != nullptr; }

    // A part as a device that inflates as the parser reads.
    std::unique_ptr<ZipEntryDevice> stream(const std::string& part)
    {
        const ZipArchive::Entry* entry = m_zip.find(part);
        if (!entry)
            refuse("缺少" + part);
        // Inflation errors from this device surface later through checkXml's test of the reader's
        // device.
        return std::make_unique<ZipEntryDevice>(m_zip, *entry, kMaxZipEntryBytes);
    }

    std::string read(const std::string& part)
    {
        const ZipArchive::Entry* entry = m_zip.find(part);
        std::string data;
        if (!entry || !m_zip.read(*entry, kMaxZipEntryBytes, &data))
            refuse(entry ? m_zip.error() : "缺少" + part);
        return data;
    }

    // The relationships of a part, by id.
    std::map<std::string, Relationship> relationships(const std::string& part)
    {
        std::map<std::string, Relationship> out;
        const std::string folder = folderOf(part);
        // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". A part without relationships gives
        // an empty map.
        const std::string name = folder + "_rels/" + part.substr(folder.size()) + ".rels";
        if (!has(name))
            return out;
        const std::string data = read(name);
        QXmlStreamReader xml = xmlOf(data);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship")
                continue;
            // External targets name nothing inside the package, so they are left out.
            if (attribute(xml, QLatin1String("TargetMode")) == "External")
                continue;
            // A repeated Id keeps the last relationship written.
            out[attribute(xml, QLatin1String("Id"))] = {
                attribute(xml, QLatin1String("Type")),
                resolveTarget(folder, attribute(xml, QLatin1String("Target")))};
        }
        checkXml(xml, name);
        return out;
    }

  private:
    ZipArchive m_zip;
};

// The relationship of a kind ("/worksheet", "/sharedStrings"), or nullptr.
const Relationship* ofType(const std::map<std::string, Relationship>& relationships,
                           std::string_view kind)
{
    // The map is ordered by id, so when several relationships share a kind, the one with the
    // smallest id wins.
    for (const auto& [id, relationship] : relationships)
        if (endsWith(relationship.type, kind))
            return &relationship;
    return nullptr;
}

std::vector<std::string> readSharedStrings(QIODevice* data, const std::string& part)
{
    std::vector<std::string> strings;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"si")
            continue;
        // Caps the table at the same count as read cells.
        if (strings.size() >= std::size_t(kMaxReadCells))
            refuse("单元格超过" + std::to_string(kMaxReadCells) + "个");
        strings.push_back(richText(xml));
    }
    checkXml(xml, part);
    return strings;
}

struct CellFormat {
    DateKind date = DateKind::None;
    std::size_t number = 0; // in Styles::numberFormats
};

struct Styles {
    std::vector<CellFormat> cellFormats;        // by xf index
    // The entry at index 0 is what a CellFormat's default `number` of 0 refers to.
    std::vector<NumberFormat> numberFormats{1}; // General first
};

Styles readStyles(const std::string& data, const std::string& part)
{
    // `custom` maps a numFmtId to its code. `known` maps a code to its index, so equal codes share
    // one NumberFormat.
    std::map<int, std::string> custom;
    std::map<std::string, std::size_t> known;
    Styles styles;
    QXmlStreamReader xml = xmlOf(data);
    bool inCellFormats = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        // Checked before the start-element filter, because end tags never reach the code below.
        if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs")
            inCellFormats = false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"numFmt") {
            // An xf sees only the numFmt elements that came before it in the file.
            custom[xml.attributes().value(QLatin1String("numFmtId")).toInt()] =
                attribute(xml, QLatin1String("formatCode"));
        } else if (xml.name() == u"cellXfs") {
            inCellFormats = true;
        } else if (inCellFormats && xml.name() == u"xf") {
            // Caps the table at 65536 entries.
            if (styles.cellFormats.size() >= 65536)
                refuse(part + "中的格式太多");
            const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
            const auto it = custom.find(id);
            CellFormat format;
            format.date = it != custom.end() ? dateKindOfCode(it->second) : dateKindOfBuiltIn(id);
            // Date formats need no NumberFormat, so their `number` stays 0.
            if (format.date == DateKind::None) {
                const std::string code =
                    it != custom.end() ? it->second : builtInNumberFormatCode(id);
                const auto [at, added] = known.emplace(code, styles.numberFormats.size());
                if (added)
                    styles.numberFormats.emplace_back(code);
                format.number = at->second;
            }
            styles.cellFormats.push_back(format);
        }
    }
    checkXml(xml, part);
    return styles;
}

// Holds references only; readPackage keeps the strings, styles and budget alive for every sheet
// read.
struct BookContext {
    const std::vector<std::string>& strings;
    const Styles& styles;
    bool date1904 = false;
    // The workbook asks to be calculated anew when opened: its saved
    // formula results are not to be trusted (xlsxwriter saves 0 for all).
    bool calculateOnLoad = false;
    ReadBudget& budget;
    int columns = 0; // 0: all
};

// One <c> element: its text as the sheet shows it. Reads to its end.
// `where` names the cell in a refusal.
template <typename Where>
std::string cellText(QXmlStreamReader& xml, const BookContext& book, Where&& where)
{
    const std::string type = attribute(xml, QLatin1String("t"));
    const QStringView styleText = xml.attributes().value(QLatin1String("s"));
    // A missing or unparsable "s" falls back to style 0.
    const std::size_t style = styleText.isEmpty() ? 0 : styleText.toUInt();
    std::string value;
    std::string inlineText;
    bool hasValue = false;
    bool hasInline = false;
    bool hasFormula = false;
    // Reads the children of <c> until its end tag; <f> only marks that a formula is present.
    while (xml.readNextStartElement()) {
        if (xml.name() == u"v") {
            value = xml.readElementText().toStdString();
            hasValue = true;
        } else if (xml.name() == u"is") {
            inlineText = richText(xml);
            hasInline = true;
        } else if (xml.name() == u"f") {
            hasFormula = true;
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
    // Returns nothing on an XML error; readSheet's checkXml then refuses with the parser's line.
    if (xml.hasError())
        return {};
    // A formula saved without its result (openpyxl writes an empty <v>);
    // only a text result may be empty.
    if (hasFormula && (book.calculateOnLoad || !hasValue || (value.empty() && type != "str")))
        refuseSheet(where() + kNoSavedResult);
    // An inline string uses <is> when present and otherwise falls back to <v>.
    if (type == "inlineStr")
        return hasInline ? inlineText : value;
    if (!hasValue)
        return {};
    // The index must be a whole decimal string that lies inside the shared string table.
    if (type == "s") {
        unsigned long index = 0;
        const auto result = std::from_chars(value.data(), value.data() + value.size(), index);
        if (result.ec != std::errc() || result.ptr != value.data() + value.size() ||
            index >= book.strings.size())
            refuseSheet(where() + "的文字无法读取（共享字符串" + value + "不存在）");
        return book.strings[index];
    }
    if (type == "str")
        return decodeEscapes(QString::fromStdString(value)).toStdString();
    if (type == "e")
        return value;
    if (type == "b") {
        if (value != "0" && value != "1")
            refuseSheet(where() + "的逻辑值无法读取");
        return value == "1" ? "TRUE" : "FALSE";
    }
    // A style index beyond the table reads as General, with no date.
    const CellFormat format =
        style < book.styles.cellFormats.size() ? book.styles.cellFormats[style] : CellFormat{};
    // A cell with no date style is treated as date-time.
    if (type == "d") // ISO 8601, in the form of the other date cells
        return isoDateText(value, format.date == DateKind::None ? DateKind::DateTime : format.date);
    if (!type.empty() && type != "n")
        refuseSheet(where() + "的类型“" + type + "”无法读取");
    // An empty <v> on a number cell leaves the cell empty.
    if (value.empty())
        return {};
    double number = 0;
    if (!parseNumber(value, &number))
        refuseSheet(where() + "的数字无法读取");
    // Date styles bypass NumberFormat and are written as dates in the workbook's 1900 or 1904
    // system.
    if (format.date != DateKind::None)
        return dateText(number, format.date, book.date1904);
    const NumberFormat& shown = book.styles.numberFormats[format.number];
    // An unsupported format refuses the sheet rather than showing text the spreadsheet would not
    // show.
    if (!shown.supported())
        refuseSheet(where() + numberFormatProblem(shown.code()));
    return shown.text(number);
}

void readSheet(QIODevice* data, const std::string& part, Sheet& sheet, const BookContext& book)
{
    QXmlStreamReader xml(data);
    // Row and column carry from element to element: a <row> without "r" is the previous row plus
    // one, and a <c> without "r" is the next column.
    std::int64_t row = 0;
    std::int64_t column = 0;
    std::vector<bool> seenRows;
    while (!xml.atEnd() && !book.budget.exhausted()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"row") {
            const QStringView r = xml.attributes().value(QLatin1String("r"));
            bool ok = true;
            const qlonglong number = r.isEmpty() ? row + 1 : r.toLongLong(&ok);
            if (!ok || number < 1 || number > kMaxRows)
                refuseSheet("工作表“" + sheet.name() + "”的行号" + r.toString().toStdString() +
                            "无法读取");
            row = number;
            column = 0;
            // A row written twice would overwrite the first one's cells.
            if (seenRows.size() <= std::size_t(row))
                seenRows.resize(std::size_t(row) + 1024);
            if (seenRows[std::size_t(row)])
                refuseSheet("工作表“" + sheet.name() + "”的第" + std::to_string(row) +
                            "行出现了两次");
            seenRows[std::size_t(row)] = true;
        } else if (xml.name() == u"c") {
            const std::string reference = attribute(xml, QLatin1String("r"));
            // Example: in <row r="3">, three cells without "r" become A3, B3 and C3. A cell
            // without "r" after "D3" becomes E3.
            if (reference.empty()) {
                if (row < 1 || column >= kMaxColumns)
                    refuseSheet("工作表“" + sheet.name() + "”中有单元格没有位置");
                ++column;
            } else if (!parseCellReference(reference, &row, &column)) {
                refuseSheet("工作表“" + sheet.name() + "”中的单元格位置" + reference + "无法读取");
            }
            // Skipped columns are neither read nor charged to the budget.
            if (book.columns > 0 && column > book.columns) {
                xml.skipCurrentElement();
                continue;
            }
            const auto where = [&] {
                return "工作表“" + sheet.name() + "”的单元格" + cellName(row, column);
            };
            const std::string text = cellText(xml, book, where);
            // Empty cells are neither stored nor counted.
            if (text.empty())
                continue;
            // A failed take stops this sheet. The exhausted budget then refuses the whole file
            // below, not only this sheet.
            if (!book.budget.take(text, where))
                break;
            sheet.setValue({int(row), int(column), int(row), int(column)}, text);
        } else if (xml.name() == u"mergeCell") {
            // An unparsable merge reference is ignored.
            const auto range = parseRange(attribute(xml, QLatin1String("ref")), kMaxRows);
            if (!range)
                continue;
            // A merged area counts as its cells against the limits.
            const long long cells = (long long)(range->lastRow - range->firstRow + 1) *
                                    (range->lastColumn - range->firstColumn + 1);
            if (!book.budget.takeCells(cells))
                break;
            sheet.merge(*range);
        }
    }
    // The budget is checked before the XML, so a read cut short by the limit reports the limit.
    if (book.budget.exhausted())
        refuse(book.budget.problem);
    checkXml(xml, part);
}

std::unique_ptr<Workbook> readPackage(const std::string& path, int columns)
{
    Package package(path);
    // The part name "" reads the package's own "_rels/.rels".
    const auto root = package.relationships("");
    const Relationship* document = ofType(root, "/officeDocument");
    // Without a root relationship, the usual workbook location is tried.
    const std::string workbookPart = document ? document->part : "xl/workbook.xml";
    if (!package.has(workbookPart))
        refuse("找不到工作簿（" + workbookPart + "）");
    const auto parts = package.relationships(workbookPart);

    std::vector<std::string> strings;
    // Without shared strings the table stays empty, so any "s" cell refuses its sheet.
    if (const Relationship* shared = ofType(parts, "/sharedStrings");
        shared && package.has(shared->part)) {
        const auto device = package.stream(shared->part);
        strings = readSharedStrings(device.get(), shared->part);
    }
    Styles styles;
    // Without styles, every cell is General with no date.
    if (const Relationship* style = ofType(parts, "/styles"); style && package.has(style->part))
        styles = readStyles(package.read(style->part), style->part);

    struct SheetPart {
        std::string name;
        std::string part; // empty for a sheet without cells (a chart sheet)
    };
    std::vector<SheetPart> sheets;
    bool date1904 = false;
    bool calculateOnLoad = false;
    {
        const std::string data = package.read(workbookPart);
        QXmlStreamReader xml = xmlOf(data);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"workbookPr") {
                const std::string v = attribute(xml, QLatin1String("date1904"));
                date1904 = v == "1" || v == "true";
            } else if (xml.name() == u"calcPr") {
                const std::string v = attribute(xml, QLatin1String("fullCalcOnLoad"));
                calculateOnLoad = v == "1" || v == "true";
            } else if (xml.name() == u"sheet") {
                if (sheets.size() >= std::size_t(kMaxSheets))
                    refuse("工作表超过" + std::to_string(kMaxSheets) + "个");
                const std::string name = attribute(xml, QLatin1String("name"));
                // Each sheet's r:id must be one of the workbook's relationships, or the file is
                // refused.
                const auto it = parts.find(relationshipId(xml));
                if (it == parts.end())
                    refuse("找不到工作表“" + name + "”");
                // Other kinds, such as chart sheets, keep their name and get no cells.
                const bool cells = endsWith(it->second.type, "/worksheet");
                if (cells && !package.has(it->second.part))
                    refuse("找不到工作表“" + name + "”（" + it->second.part + "）");
                sheets.push_back({name, cells ? it->second.part : std::string()});
            }
        }
        checkXml(xml, workbookPart);
    }
    if (sheets.empty())
        refuse("工作簿中没有工作表");

    auto book = std::make_unique<Workbook>(0);
    ReadBudget budget;
    // The budget is shared, so the limits count cells over all sheets together.
    const BookContext context{strings, styles, date1904, calculateOnLoad, budget, columns};
    for (const SheetPart& s : sheets) {
        Sheet& sheet = book->addSheet(s.name);
        if (s.part.empty())
            continue;
        const auto device = package.stream(s.part);
        // Only a SheetRefusal is caught here. The sheet keeps its name and any cells stored before
        // the refusal, along with the reason; other refusals leave readPackage.
        try {
            readSheet(device.get(), s.part, sheet, context);
        } catch (const SheetRefusal& refusal) {
            book->setSheetProblem(book->sheetCount(), refusal.why);
        }
    }
    return book;
}

} // namespace

// readPackage runs inside readRefusing, which receives the error out-parameter.
std::unique_ptr<Workbook> readXlsx(const std::string& path, std::string* error, int columns)
{
    return readRefusing([&] { return readPackage(path, columns); }, error);
}

} // namespace office
