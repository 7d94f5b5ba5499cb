#include "platform/office/OdsReader.h"

#include "platform/office/CellDates.h"
#include "platform/office/CellRange.h"
#include "platform/office/NumberFormat.h"
#include "platform/office/ReadRefusal.h"
#include "platform/office/SheetFormat.h"
#include "platform/office/ZipArchive.h"
#include "platform/office/ZipEntryDevice.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace office
{

namespace
{

const QString kTableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString kOfficeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kTextNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString kStyleNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString kNumberNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0");
const QString kLoextNs =
    QStringLiteral("urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0");
constexpr int kMaxRepeatedContentRows = 65536;
// UTF-16 units enough for a cell of kMaxCellText characters, all beyond the
// BMP, and one more: a longer text is kept long enough to be refused by the
// character count, never cut to fit.
constexpr qsizetype kMaxCellUnits = 2 * qsizetype(kMaxCellText) + 2;

// Counts and positions in 64 bits: a file may claim repeats near 2^31 and more.
struct OdsCell {
    std::int64_t column = 0; // 1-based
    std::int64_t repeat = 1;
    std::string text;
    std::int64_t columnSpan = 1;
    std::int64_t rowSpan = 1;
};

// A positive count attribute, at most `limit`; 1 when missing or not a number.
std::int64_t countAttribute(const QXmlStreamAttributes& attributes, const QString& name,
                            std::int64_t limit)
{
    bool ok = false;
    const qlonglong value = attributes.value(kTableNs, name).toLongLong(&ok);
    return ok && value > 0 ? std::min<std::int64_t>(value, limit) : 1;
}

// Text of the current text:p (or nested span) up to its end element.
void appendParagraph(QXmlStreamReader& xml, QString* out)
{
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (xml.namespaceUri() == kTextNs && xml.name() == u"s") {
                // Never more blanks than a cell can hold.
                const qsizetype room = kMaxCellUnits - out->size();
                const qlonglong count =
                    xml.attributes().value(kTextNs, QStringLiteral("c")).toLongLong();
                out->append(QString(
                    qsizetype(std::clamp<qlonglong>(count, 1, std::max<qsizetype>(room, 1))),
                    QChar(u' ')));
            } else if (xml.namespaceUri() == kTextNs && xml.name() == u"tab")
                out->append(QChar(u'\t'));
            else if (xml.namespaceUri() == kTextNs && xml.name() == u"line-break")
                out->append(QChar(u'\n'));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (out->size() < kMaxCellUnits)
                out->append(xml.text().left(kMaxCellUnits - out->size()));
            break;
        default:
            break;
        }
    }
}

// How a cell style shows a number: a date or time, a boolean (LibreOffice
// writes a boolean as the number 1 or 0 in a boolean style), or a number
// format.
struct NumberShow {
    DateKind date = DateKind::None;
    bool boolean = false;
    NumberFormat number;
};

// The data styles (number:number-style and its kin) and the cell styles
// that use them, from styles.xml and content.xml, with what each cell
// style shows.
class OdsStyles
{
  public:
    // On a data style's start element; reads to its end.
    void readDataStyle(QXmlStreamReader& xml)
    {
        const QString kind = xml.name().toString();
        const QString name = xml.attributes().value(kStyleNs, QStringLiteral("name")).toString();
        DataStyle style;
        if (kind == u"boolean-style")
            style.boolean = true;
        else if (kind == u"date-style")
            style.date = DateKind::Date;
        else if (kind == u"time-style")
            style.date = DateKind::Time;
        else if (kind == u"text-style")
            style.code = "@";
        const bool percent = kind == u"percentage-style";
        while (xml.readNextStartElement()) {
            const QXmlStreamAttributes a = xml.attributes();
            const auto element = xml.name();
            if (xml.namespaceUri() == kStyleNs && element == u"map") {
                if (style.maps.size() < 8)
                    style.maps.emplace_back(
                        a.value(kStyleNs, QStringLiteral("condition")).toString(),
                        a.value(kStyleNs, QStringLiteral("apply-style-name")).toString());
                xml.skipCurrentElement();
            } else if (xml.namespaceUri() != kNumberNs) {
                xml.skipCurrentElement();
            } else if (element == u"number") {
                style.code += numberCode(xml, &style.supported);
            } else if (element == u"scientific-number") {
                const int decimals = a.value(kNumberNs, QStringLiteral("decimal-places")).toInt();
                const QStringView interval =
                    a.value(kNumberNs, QStringLiteral("exponent-interval"));
                style.supported = style.supported && (interval.isEmpty() || interval == u"1");
                const QStringView digits =
                    a.value(kNumberNs, QStringLiteral("min-exponent-digits"));
                style.code +=
                    "0" +
                    (decimals > 0 ? "." + std::string(std::size_t(std::min(decimals, 30)), '0')
                                  : "") +
                    "E+" +
                    std::string(
                        std::size_t(std::clamp(digits.isEmpty() ? 2 : digits.toInt(), 1, 5)), '0');
                xml.skipCurrentElement();
            } else if (element == u"fraction") {
                style.supported = false;
                xml.skipCurrentElement();
            } else if (element == u"text") {
                style.code += literalCode(xml.readElementText(), percent);
            } else if (element == u"currency-symbol") {
                style.code += literalCode(xml.readElementText(), false);
            } else if (element == u"text-content") {
                style.code += "@";
                xml.skipCurrentElement();
            } else {
                xml.skipCurrentElement(); // date and time parts, boolean
            }
        }
        if (!name.isEmpty() && m_data.size() < kMaxStyles)
            m_data[name] = std::move(style);
    }

    void readCellStyle(const QXmlStreamAttributes& a)
    {
        if (m_cells.size() >= kMaxStyles ||
            a.value(kStyleNs, QStringLiteral("family")) != u"table-cell")
            return;
        m_cells[a.value(kStyleNs, QStringLiteral("name")).toString()] = {
            a.value(kStyleNs, QStringLiteral("data-style-name")).toString(),
            a.value(kStyleNs, QStringLiteral("parent-style-name")).toString()};
    }

    // What a cell of this style shows; General for none.
    const NumberShow& of(const QString& cellStyle)
    {
        const auto known = m_shown.find(cellStyle);
        if (known != m_shown.end())
            return known->second;
        QString data;
        QString at = cellStyle;
        for (int depth = 0; depth < 16 && data.isEmpty(); ++depth) {
            const auto it = m_cells.find(at);
            if (it == m_cells.end())
                break;
            data = it->second.first;
            at = it->second.second;
        }
        NumberShow show;
        const auto it = m_data.find(data);
        if (it != m_data.end()) {
            const DataStyle& style = it->second;
            show.date = style.date;
            show.boolean = style.boolean;
            if (show.date == DateKind::None && !show.boolean)
                show.number = formatOf(style);
        }
        if (m_shown.size() > kMaxStyles)
            m_shown.clear();
        return m_shown[cellStyle] = std::move(show);
    }

  private:
    static constexpr std::size_t kMaxStyles = 100000;

    struct DataStyle {
        std::string code;
        DateKind date = DateKind::None;
        bool boolean = false;
        bool supported = true;
        std::vector<std::pair<QString, QString>> maps; // condition, style applied
    };

    // A text as literal characters of a format code; "%" in a percentage
    // style as the percent sign that scales the number.
    static std::string literalCode(const QString& text, bool percent)
    {
        std::string out;
        for (const QChar c : text) {
            if (percent && c == u'%')
                out += "%";
            else if (c == u'"')
                out += "\\\"";
            else {
                out += '"';
                out += QString(c).toStdString();
                out += '"';
            }
        }
        return out;
    }

    // number:number as a code: whole placeholders (0 for the minimum
    // digits, # before them), grouping, texts embedded among the digits,
    // decimals (0 for the minimum, # after them).
    static std::string numberCode(QXmlStreamReader& xml, bool* supported)
    {
        const QXmlStreamAttributes a = xml.attributes();
        const QStringView places = a.value(kNumberNs, QStringLiteral("decimal-places"));
        const int decimals = std::clamp(places.toInt(), 0, 30);
        const QStringView minimum =
            a.value(kLoextNs, QStringLiteral("min-decimal-places")).isEmpty()
                ? a.value(kNumberNs, QStringLiteral("min-decimal-places"))
                : a.value(kLoextNs, QStringLiteral("min-decimal-places"));
        const int shownDecimals =
            minimum.isEmpty() ? decimals : std::clamp(minimum.toInt(), 0, decimals);
        const QStringView integers = a.value(kNumberNs, QStringLiteral("min-integer-digits"));
        const int wholeDigits = std::clamp(integers.isEmpty() ? 1 : integers.toInt(), 0, 64);
        const bool grouping = a.value(kNumberNs, QStringLiteral("grouping")) == u"true";
        const QStringView factor = a.value(kNumberNs, QStringLiteral("display-factor"));
        int scaling = 0;
        if (!factor.isEmpty()) {
            double f = factor.toDouble();
            while (f >= 1000 && scaling < 5) {
                f /= 1000;
                ++scaling;
            }
            *supported = *supported && f == 1;
        }
        std::vector<std::pair<int, std::string>> embedded; // digits to its right, text
        while (xml.readNextStartElement()) {
            if (xml.namespaceUri() == kNumberNs && xml.name() == u"embedded-text" &&
                embedded.size() < 16) {
                const int position = std::clamp(
                    xml.attributes().value(kNumberNs, QStringLiteral("position")).toInt(), 0, 64);
                embedded.emplace_back(position, literalCode(xml.readElementText(), false));
            } else {
                xml.skipCurrentElement();
            }
        }
        if (places.isEmpty() && integers.isEmpty() && embedded.empty())
            return "General";
        int places_ = std::max(wholeDigits, 1);
        for (const auto& e : embedded)
            places_ = std::max(places_, e.first);
        std::string out = grouping ? "#," : "";
        for (int i = places_; i >= 1; --i) { // i: digits to the right, this one included
            for (const auto& e : embedded)
                if (e.first == i)
                    out += e.second;
            out += i <= wholeDigits ? "0" : "#";
        }
        for (const auto& e : embedded)
            if (e.first == 0)
                out += e.second;
        out += std::string(std::size_t(scaling), ',');
        if (decimals > 0)
            out += "." + std::string(std::size_t(shownDecimals), '0') +
                   std::string(std::size_t(decimals - shownDecimals), '#');
        return out;
    }

    NumberFormat formatOf(const DataStyle& style) const
    {
        auto sub = [&](const QString& n) -> const DataStyle* {
            const auto it = m_data.find(n);
            return it != m_data.end() && it->second.maps.empty() && it->second.supported &&
                           it->second.date == DateKind::None && !it->second.boolean
                       ? &it->second
                       : nullptr;
        };
        const auto unsupported = [] { return NumberFormat::unsupportedFormat({}); };
        if (!style.supported)
            return unsupported();
        // The maps LibreOffice writes for the sections of a code:
        // "A;B" as value()>=0 -> A; "A;B;C" as value()>0 -> A, value()<0 -> B.
        if (style.maps.empty())
            return NumberFormat(style.code);
        if (style.maps.size() == 1 && style.maps[0].first == u"value()>=0") {
            if (const DataStyle* a = sub(style.maps[0].second))
                return NumberFormat(a->code + ";" + style.code);
        } else if (style.maps.size() == 2 && style.maps[0].first == u"value()>0" &&
                   style.maps[1].first == u"value()<0") {
            const DataStyle* a = sub(style.maps[0].second);
            const DataStyle* b = sub(style.maps[1].second);
            if (a && b)
                return NumberFormat(a->code + ";" + b->code + ";" + style.code);
        }
        return unsupported();
    }

    std::map<QString, DataStyle> m_data;
    std::map<QString, std::pair<QString, QString>> m_cells; // data style, parent
    std::map<QString, NumberShow> m_shown;
};

// Where a cell's style comes from when it has none of its own: its row's
// default, else its column's.
struct TableDefaults {
    std::vector<std::pair<std::int64_t, QString>> columns; // first column, default cell style
    QString row;

    QString styleOf(std::int64_t column) const
    {
        if (!row.isEmpty())
            return row;
        QString style;
        for (const auto& [first, name] : columns) {
            if (first > column)
                break;
            style = name;
        }
        return style;
    }
};

// The text of the cell element the reader stands on, as the sheet shows
// it; reads to its end. Sets *noResult when the cell holds a formula saved
// without its result.
std::string cellValue(QXmlStreamReader& xml, OdsStyles& styles, const TableDefaults& defaults,
                      std::int64_t column, bool* noResult, bool* formatProblem)
{
    const QXmlStreamAttributes a = xml.attributes();
    const QStringView type = a.value(kOfficeNs, QStringLiteral("value-type"));
    const bool formula = !a.value(kTableNs, QStringLiteral("formula")).isEmpty();
    QString text;
    int paragraphs = 0;
    while (xml.readNextStartElement()) {
        if (xml.namespaceUri() == kTextNs && xml.name() == u"p") {
            if (paragraphs++ > 0)
                text.append(QChar(u'\n'));
            appendParagraph(xml, &text);
        } else {
            xml.skipCurrentElement();
        }
    }
    const bool numeric = type == u"float" || type == u"percentage" || type == u"currency";
    // A formula's result is its value; a text result may be empty only
    // when a paragraph (LibreOffice's <text:p/>) says so.
    *noResult =
        formula &&
        ((type.isEmpty() && paragraphs == 0) ||
         (numeric && a.value(kOfficeNs, QStringLiteral("value")).isEmpty()) ||
         (type == u"string" && paragraphs == 0 &&
          !a.hasAttribute(kOfficeNs, QStringLiteral("string-value"))) ||
         (type == u"date" && a.value(kOfficeNs, QStringLiteral("date-value")).isEmpty()) ||
         (type == u"time" && a.value(kOfficeNs, QStringLiteral("time-value")).isEmpty()) ||
         (type == u"boolean" && a.value(kOfficeNs, QStringLiteral("boolean-value")).isEmpty()));
    if (numeric) {
        const double number = a.value(kOfficeNs, QStringLiteral("value")).toDouble();
        QString style = a.value(kTableNs, QStringLiteral("style-name")).toString();
        if (style.isEmpty())
            style = defaults.styleOf(column);
        const NumberShow& show = styles.of(style);
        // A boolean that LibreOffice keeps as a number (=TRUE() and the
        // like) reads as the sheet shows it.
        if (show.boolean || (type == u"float" && ((number == 1 && text == u"TRUE") ||
                                                  (number == 0 && text == u"FALSE"))))
            return number != 0 ? "TRUE" : "FALSE";
        if (show.date != DateKind::None)
            return dateText(number, show.date, false);
        *formatProblem = !show.number.supported();
        return show.number.text(number);
    }
    if (type == u"date")
        return isoDateText(
            a.value(kOfficeNs, QStringLiteral("date-value")).toString().toStdString());
    if (type == u"time")
        return isoTimeText(
            a.value(kOfficeNs, QStringLiteral("time-value")).toString().toStdString());
    if (type == u"boolean")
        return a.value(kOfficeNs, QStringLiteral("boolean-value")) == u"true" ? "TRUE" : "FALSE";
    if (type == u"string" && text.isEmpty())
        text = a.value(kOfficeNs, QStringLiteral("string-value")).left(kMaxCellUnits).toString();
    return text.toStdString();
}

// Reads one table row; a cell of the columns read that cannot be read as
// the sheet shows it refuses the sheet (refuseSheet) once the row is read.
void readRow(QXmlStreamReader& xml, Sheet& sheet, ReadBudget& budget, std::int64_t* row,
             OdsStyles& styles, TableDefaults& defaults, int columns)
{
    if (*row > kMaxRows)
        return xml.skipCurrentElement();
    const std::int64_t repeat =
        countAttribute(xml.attributes(), QStringLiteral("number-rows-repeated"), kMaxRows);
    defaults.row =
        xml.attributes().value(kTableNs, QStringLiteral("default-cell-style-name")).toString();
    const std::int64_t lastColumn = columns > 0 ? columns : kMaxColumns;
    std::vector<OdsCell> cells;
    std::int64_t column = 1;
    std::string problem;
    while (xml.readNextStartElement()) {
        const bool covered = xml.name() == u"covered-table-cell";
        if (xml.namespaceUri() != kTableNs || (xml.name() != u"table-cell" && !covered)) {
            xml.skipCurrentElement();
            continue;
        }
        OdsCell cell;
        cell.column = column;
        const QXmlStreamAttributes a = xml.attributes();
        cell.repeat = countAttribute(a, QStringLiteral("number-columns-repeated"), kMaxColumns);
        cell.columnSpan = countAttribute(a, QStringLiteral("number-columns-spanned"), kMaxColumns);
        cell.rowSpan = countAttribute(a, QStringLiteral("number-rows-spanned"), kMaxRows);
        bool noResult = false;
        bool unshown = false;
        if (covered || column > lastColumn || !problem.empty())
            xml.skipCurrentElement();
        else
            cell.text = cellValue(xml, styles, defaults, column, &noResult, &unshown);
        if ((noResult || unshown) && problem.empty()) {
            problem =
                "工作表“" + sheet.name() + "”的单元格" + columnName(int(column)) +
                std::to_string(*row) +
                (noResult ? "的公式没有保存计算结果（请先在电子表格程序中打开此文件并保存，再导入）"
                          : "的数字格式无法照样读取（请先在电子表格程序中把它改为常规、数值或文本格"
                            "式，再导入）");
        }
        const bool kept =
            column <= lastColumn && (!cell.text.empty() || cell.columnSpan > 1 || cell.rowSpan > 1);
        column = std::min<std::int64_t>(column + cell.repeat, kMaxColumns + 1);
        if (kept)
            cells.push_back(std::move(cell));
    }
    if (!problem.empty())
        refuseSheet(problem);
    const std::int64_t rows =
        cells.empty() ? repeat : std::min<std::int64_t>(repeat, kMaxRepeatedContentRows);
    // Every expanded cell is counted: a small file cannot make a billion.
    for (std::int64_t k = 0; k < rows && *row + k <= kMaxRows && !budget.exhausted(); ++k) {
        const int r = int(*row + k);
        for (const OdsCell& cell : cells) {
            for (std::int64_t i = 0; i < cell.repeat && cell.column + i <= lastColumn; ++i) {
                const int c = int(cell.column + i);
                if (!budget.take(cell.text, [&] {
                        return "工作表“" + sheet.name() + "”的单元格" + columnName(c) +
                               std::to_string(r);
                    }))
                    return;
                if (!cell.text.empty())
                    sheet.setValue({r, c, r, c}, cell.text);
                if (cell.columnSpan > 1 || cell.rowSpan > 1) {
                    const CellRange area{
                        r, c, int(std::min<std::int64_t>(kMaxRows, r + cell.rowSpan - 1)),
                        int(std::min<std::int64_t>(kMaxColumns, c + cell.columnSpan - 1))};
                    // A spanned area counts as its cells against the limits.
                    if (!budget.takeCells(area.cellCount()))
                        return;
                    sheet.merge(area);
                }
            }
        }
    }
    *row = std::min<std::int64_t>(*row + repeat, kMaxRows + 1);
}

void readTable(QXmlStreamReader& xml, Workbook& book, ReadBudget& budget, OdsStyles& styles,
               int columns)
{
    if (!budget.takeSheet())
        return;
    Sheet& sheet = book.addSheet(
        xml.attributes().value(kTableNs, QStringLiteral("name")).toString().toStdString());
    const int number = book.sheetCount();
    TableDefaults defaults;
    std::int64_t column = 1;
    std::int64_t row = 1;
    bool refused = false;
    int depth = 1;
    while (depth > 0 && !xml.atEnd() && !budget.exhausted()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
        } else if (token == QXmlStreamReader::StartElement) {
            if (xml.namespaceUri() == kTableNs && xml.name() == u"table-row") {
                if (refused) {
                    xml.skipCurrentElement();
                    continue;
                }
                try {
                    readRow(xml, sheet, budget, &row, styles, defaults, columns);
                } catch (const SheetRefusal& refusal) {
                    book.setSheetProblem(number, refusal.why); // drops `sheet`
                    refused = true;
                }
            } else if (xml.namespaceUri() == kTableNs && xml.name() == u"table-column") {
                const QXmlStreamAttributes a = xml.attributes();
                if (defaults.columns.size() < 4096 && column <= kMaxColumns)
                    defaults.columns.emplace_back(
                        column,
                        a.value(kTableNs, QStringLiteral("default-cell-style-name")).toString());
                column += countAttribute(a, QStringLiteral("number-columns-repeated"), kMaxColumns);
                xml.skipCurrentElement();
            } else if (xml.namespaceUri() == kTableNs && xml.name() == u"table") {
                xml.skipCurrentElement(); // a table inside a cell
            } else {
                ++depth;
            }
        }
    }
}

// Data and cell styles of a part, up to its body (content.xml) or whole
// (styles.xml); stops at the first table, which it leaves to the caller.
bool readStyles(QXmlStreamReader& xml, OdsStyles& styles)
{
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.namespaceUri() == kNumberNs && xml.name().endsWith(u"-style"))
            styles.readDataStyle(xml);
        else if (xml.namespaceUri() == kStyleNs && xml.name() == u"style")
            styles.readCellStyle(xml.attributes());
        else if (xml.namespaceUri() == kTableNs && xml.name() == u"table")
            return true;
    }
    return false;
}

} // namespace

std::unique_ptr<Workbook> readOds(const std::string& path, std::string* error, int columns)
{
    auto fail = [&](const std::string& why) -> std::unique_ptr<Workbook> {
        if (error)
            *error = why;
        return nullptr;
    };
    ZipArchive zip;
    if (!zip.open(path))
        return fail(zip.error());
    // Every entry is inflated and checked (sizes, CRC): a damaged archive
    // is refused whole.
    std::uint64_t total = 0;
    for (const ZipArchive::Entry& entry : zip.entries()) {
        total += entry.uncompressedSize;
        if (total > kMaxZipBytes)
            return fail("文件太大（解压后超过" + sizeInWords(kMaxZipBytes) + "）");
        if (!zip.read(entry, kMaxZipEntryBytes, nullptr))
            return fail(zip.error());
    }
    const ZipArchive::Entry* entry = zip.find("content.xml");
    if (!entry)
        return fail("缺少content.xml");
    OdsStyles styles;
    if (const ZipArchive::Entry* stylesPart = zip.find("styles.xml")) {
        ZipEntryDevice device(zip, *stylesPart, kMaxZipEntryBytes);
        QXmlStreamReader xml(&device);
        readStyles(xml, styles);
        if (device.failed())
            return fail(device.error());
        if (xml.hasError())
            return fail("styles.xml的内容有误（第" + std::to_string(xml.lineNumber()) + "行）");
    }
    // Inflated as it is parsed: never held whole.
    ZipEntryDevice device(zip, *entry, kMaxZipEntryBytes);
    auto book = std::make_unique<Workbook>(0);
    ReadBudget budget;
    QXmlStreamReader xml(&device);
    try {
        // The automatic styles come before the tables.
        while (!budget.exhausted() && readStyles(xml, styles))
            readTable(xml, *book, budget, styles, columns);
    } catch (const std::bad_alloc&) {
        return fail("内存不足");
    }
    if (budget.exhausted())
        return fail(budget.problem);
    if (device.failed())
        return fail(device.error());
    if (xml.hasError())
        return fail("content.xml的内容有误（第" + std::to_string(xml.lineNumber()) + "行）");
    if (book->sheetCount() == 0)
        book->addSheet("Sheet1");
    return book;
}

} // namespace office
