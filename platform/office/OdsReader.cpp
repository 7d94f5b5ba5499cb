#include "platform/office/OdsReader.h"

#include "platform/office/CellDates.h"
#include "platform/office/CellRange.h"

#include "platform/office/SheetFormat.h"
#include "platform/office/WorkbookReader.h"
#include "platform/office/ZipArchive.h"
#include "platform/office/ZipEntryDevice.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <set>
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

// The value of the cell element the reader stands on; reads to its end.
// Cell styles whose number format is a boolean one (LibreOffice writes a
// boolean as the number 1 or 0 in such a style).
using BooleanStyles = std::set<QString>;

// Sets *noResult when the cell holds a formula saved without its result.
std::string cellValue(QXmlStreamReader& xml, const BooleanStyles& booleans, bool* noResult)
{
    const QXmlStreamAttributes a = xml.attributes();
    const QStringView type = a.value(kOfficeNs, QStringLiteral("value-type"));
    const bool formula = !a.value(kTableNs, QStringLiteral("formula")).isEmpty();
    const bool numeric = type == u"float" || type == u"percentage" || type == u"currency";
    *noResult = formula && (type.isEmpty() ||
                            (numeric && a.value(kOfficeNs, QStringLiteral("value")).isEmpty()) ||
                            (type == u"date" && a.value(kOfficeNs, QStringLiteral("date-value")).isEmpty()) ||
                            (type == u"time" && a.value(kOfficeNs, QStringLiteral("time-value")).isEmpty()) ||
                            (type == u"boolean" &&
                             a.value(kOfficeNs, QStringLiteral("boolean-value")).isEmpty()));
    std::string value;
    if (type == u"float" &&
        booleans.count(a.value(kTableNs, QStringLiteral("style-name")).toString()) > 0)
        value = a.value(kOfficeNs, QStringLiteral("value")).toDouble() != 0 ? "TRUE" : "FALSE";
    else if (type == u"float" || type == u"percentage" || type == u"currency")
        value = numberText(a.value(kOfficeNs, QStringLiteral("value")).toDouble());
    else if (type == u"date")
        value = isoDateText(a.value(kOfficeNs, QStringLiteral("date-value")).toString().toStdString());
    else if (type == u"time")
        value = isoTimeText(a.value(kOfficeNs, QStringLiteral("time-value")).toString().toStdString());
    else if (type == u"boolean")
        value = a.value(kOfficeNs, QStringLiteral("boolean-value")) == u"true" ? "TRUE" : "FALSE";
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
    // A boolean that LibreOffice keeps as a number (=TRUE() and the like)
    // reads as the sheet shows it.
    if (type == u"float" && ((value == "1" && text == u"TRUE") || (value == "0" && text == u"FALSE")))
        value = text.toStdString();
    if (type == u"string" && text.isEmpty())
        text = a.value(kOfficeNs, QStringLiteral("string-value")).left(kMaxCellUnits).toString();
    if (type == u"string" || (value.empty() && !type.isEmpty()))
        value = text.toStdString();
    return value;
}

void readRow(QXmlStreamReader& xml, Sheet& sheet, ReadBudget& budget, std::int64_t* row,
             const BooleanStyles& booleans)
{
    if (*row > kMaxRows)
        return xml.skipCurrentElement();
    const std::int64_t repeat =
        countAttribute(xml.attributes(), QStringLiteral("number-rows-repeated"), kMaxRows);
    std::vector<OdsCell> cells;
    std::int64_t column = 1;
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
        if (covered)
            xml.skipCurrentElement();
        else
            cell.text = cellValue(xml, booleans, &noResult);
        if (noResult && column <= kMaxColumns) {
            budget.problem = "工作表“" + sheet.name() + "”的单元格" + columnName(int(column)) +
                             std::to_string(*row) +
                             "的公式没有保存计算结果（请先在电子表格程序中打开此文件并保存，再导入）";
            return;
        }
        const bool kept = column <= kMaxColumns &&
                          (!cell.text.empty() || cell.columnSpan > 1 || cell.rowSpan > 1);
        column = std::min<std::int64_t>(column + cell.repeat, kMaxColumns + 1);
        if (kept)
            cells.push_back(std::move(cell));
    }
    const std::int64_t rows =
        cells.empty() ? repeat : std::min<std::int64_t>(repeat, kMaxRepeatedContentRows);
    // Every expanded cell is counted: a small file cannot make a billion.
    for (std::int64_t k = 0; k < rows && *row + k <= kMaxRows && !budget.exhausted(); ++k) {
        const int r = int(*row + k);
        for (const OdsCell& cell : cells) {
            for (std::int64_t i = 0; i < cell.repeat && cell.column + i <= kMaxColumns; ++i) {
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

void readTable(QXmlStreamReader& xml, Workbook& book, ReadBudget& budget,
               const BooleanStyles& booleans)
{
    if (!budget.takeSheet())
        return;
    Sheet& sheet = book.addSheet(
        xml.attributes().value(kTableNs, QStringLiteral("name")).toString().toStdString());
    std::int64_t row = 1;
    int depth = 1;
    while (depth > 0 && !xml.atEnd() && !budget.exhausted()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
        } else if (token == QXmlStreamReader::StartElement) {
            if (xml.namespaceUri() == kTableNs && xml.name() == u"table-row")
                readRow(xml, sheet, budget, &row, booleans);
            else if (xml.namespaceUri() == kTableNs && xml.name() == u"table")
                xml.skipCurrentElement(); // a table inside a cell
            else
                ++depth;
        }
    }
}

} // namespace

std::unique_ptr<Workbook> readOds(const std::string& path, std::string* error)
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
    // Inflated as it is parsed: never held whole.
    ZipEntryDevice device(zip, *entry, kMaxZipEntryBytes);
    auto book = std::make_unique<Workbook>(0);
    ReadBudget budget;
    QXmlStreamReader xml(&device);
    // Boolean number formats and the cell styles that use them come in the
    // automatic styles, before the tables.
    std::set<QString> booleanFormats;
    std::vector<std::pair<QString, QString>> cellStyles; // name, number format
    BooleanStyles booleans;
    bool stylesResolved = false;
    while (!xml.atEnd() && !budget.exhausted()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.namespaceUri() == kNumberNs && xml.name() == u"boolean-style") {
            booleanFormats.insert(xml.attributes().value(kStyleNs, QStringLiteral("name")).toString());
        } else if (xml.namespaceUri() == kStyleNs && xml.name() == u"style") {
            const QXmlStreamAttributes a = xml.attributes();
            if (!a.value(kStyleNs, QStringLiteral("data-style-name")).isEmpty() &&
                cellStyles.size() < 100000)
                cellStyles.emplace_back(a.value(kStyleNs, QStringLiteral("name")).toString(),
                                        a.value(kStyleNs, QStringLiteral("data-style-name")).toString());
        } else if (xml.namespaceUri() == kTableNs && xml.name() == u"table") {
            if (!stylesResolved) {
                stylesResolved = true;
                for (const auto& [name, format] : cellStyles)
                    if (booleanFormats.count(format) > 0)
                        booleans.insert(name);
            }
            readTable(xml, *book, budget, booleans);
        }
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
