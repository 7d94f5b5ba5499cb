#include "platform/office/OdsReader.h"

#include "platform/office/WorkbookReader.h"

#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

#include <QByteArray>
#include <QXmlStreamReader>

#include <algorithm>
#include <exception>
#include <vector>

namespace office
{

namespace
{

const QString kTableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString kOfficeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kTextNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
constexpr int kMaxRepeatedContentRows = 65536;

struct OdsCell {
    int column = 0; // 1-based
    int repeat = 1;
    std::string text;
    int columnSpan = 1;
    int rowSpan = 1;
};

int intAttribute(const QXmlStreamAttributes& attributes, const QString& name)
{
    bool ok = false;
    const int value = attributes.value(kTableNs, name).toInt(&ok);
    return ok && value > 0 ? value : 1;
}

// Text of the current text:p (or nested span) up to its end element.
void appendParagraph(QXmlStreamReader& xml, QString* out)
{
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (xml.namespaceUri() == kTextNs && xml.name() == u"s")
                out->append(QString(
                    std::max(1, xml.attributes().value(kTextNs, QStringLiteral("c")).toInt()),
                    QChar(u' ')));
            else if (xml.namespaceUri() == kTextNs && xml.name() == u"tab")
                out->append(QChar(u'\t'));
            else if (xml.namespaceUri() == kTextNs && xml.name() == u"line-break")
                out->append(QChar(u'\n'));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            out->append(xml.text());
            break;
        default:
            break;
        }
    }
}

// The value of the cell element the reader stands on; reads to its end.
std::string cellValue(QXmlStreamReader& xml)
{
    const QXmlStreamAttributes a = xml.attributes();
    const QStringView type = a.value(kOfficeNs, QStringLiteral("value-type"));
    std::string value;
    if (type == u"float" || type == u"percentage" || type == u"currency")
        value = numberText(a.value(kOfficeNs, QStringLiteral("value")).toDouble());
    else if (type == u"date")
        value = a.value(kOfficeNs, QStringLiteral("date-value")).toString().toStdString();
    else if (type == u"time")
        value = a.value(kOfficeNs, QStringLiteral("time-value")).toString().toStdString();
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
    if (type == u"string" || (value.empty() && !type.isEmpty()))
        value = text.toStdString();
    return value;
}

void readRow(QXmlStreamReader& xml, Sheet& sheet, int* row)
{
    const int repeat = intAttribute(xml.attributes(), QStringLiteral("number-rows-repeated"));
    std::vector<OdsCell> cells;
    int column = 1;
    while (xml.readNextStartElement()) {
        const bool covered = xml.name() == u"covered-table-cell";
        if (xml.namespaceUri() != kTableNs || (xml.name() != u"table-cell" && !covered)) {
            xml.skipCurrentElement();
            continue;
        }
        OdsCell cell;
        cell.column = column;
        const QXmlStreamAttributes a = xml.attributes();
        cell.repeat = intAttribute(a, QStringLiteral("number-columns-repeated"));
        cell.columnSpan = intAttribute(a, QStringLiteral("number-columns-spanned"));
        cell.rowSpan = intAttribute(a, QStringLiteral("number-rows-spanned"));
        if (covered)
            xml.skipCurrentElement();
        else
            cell.text = cellValue(xml);
        column += cell.repeat;
        if (!cell.text.empty() || cell.columnSpan > 1 || cell.rowSpan > 1)
            cells.push_back(std::move(cell));
    }
    const int rows = cells.empty() ? repeat : std::min(repeat, kMaxRepeatedContentRows);
    for (int k = 0; k < rows && *row + k <= kMaxRows; ++k) {
        const int r = *row + k;
        for (const OdsCell& cell : cells) {
            for (int i = 0; i < cell.repeat && cell.column + i <= kMaxColumns; ++i) {
                const int c = cell.column + i;
                if (!cell.text.empty())
                    sheet.setValue({r, c, r, c}, cell.text);
                if (cell.columnSpan > 1 || cell.rowSpan > 1)
                    sheet.merge({r, c, std::min(kMaxRows, r + cell.rowSpan - 1),
                                 std::min(kMaxColumns, c + cell.columnSpan - 1)});
            }
        }
    }
    *row += repeat;
}

void readTable(QXmlStreamReader& xml, Workbook& book)
{
    Sheet& sheet = book.addSheet(
        xml.attributes().value(kTableNs, QStringLiteral("name")).toString().toStdString());
    int row = 1;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
        } else if (token == QXmlStreamReader::StartElement) {
            if (xml.namespaceUri() == kTableNs && xml.name() == u"table-row")
                readRow(xml, sheet, &row);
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
    std::vector<unsigned char> content;
    try {
        orcus::zip_archive_stream_fd stream(path.c_str());
        orcus::zip_archive archive(&stream);
        archive.load();
        if (!archive.read_file_entry("content.xml", content))
            throw std::runtime_error("no content.xml");
    } catch (const std::exception& e) {
        if (error)
            *error = "cannot read " + path + ": " + e.what();
        return nullptr;
    }
    while (!content.empty() && content.back() == 0)
        content.pop_back(); // the zip reader ends the buffer with a 0 byte
    auto book = std::make_unique<Workbook>(0);
    QXmlStreamReader xml(QByteArray::fromRawData(reinterpret_cast<const char*>(content.data()),
                                                 qsizetype(content.size())));
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.namespaceUri() == kTableNs &&
            xml.name() == u"table")
            readTable(xml, *book);
    }
    if (xml.hasError()) {
        if (error)
            *error = "cannot read " + path + ": " + xml.errorString().toStdString();
        return nullptr;
    }
    if (book->sheetCount() == 0)
        book->addSheet("Sheet1");
    return book;
}

} // namespace office
