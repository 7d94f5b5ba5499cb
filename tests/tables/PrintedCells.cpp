#include "PrintedCells.h"

#include "platform/office/Pagination.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRectF>

#include <algorithm>
#include <unordered_set>

namespace
{

QJsonArray rectArray(const QRectF& r)
{
    return {r.left(), r.top(), r.right(), r.bottom()};
}

bool isFree(const office::Sheet& sheet, int row, int column)
{
    const office::Sheet::Entry* e = sheet.entry(row, column);
    return (!e || e->text == 0) && !sheet.mergedArea(row, column);
}

} // namespace

bool writePrintedCells(const office::Sheet& sheet, const QString& path, std::string* error)
{
    using office::HAlign;
    const office::Pagination pagination(sheet);
    const QRectF printable = pagination.printableArea();
    const double scale = pagination.scale();
    const int pageCount = pagination.pageCount();
    const int lastColumn = pageCount > 0 ? pagination.page(pageCount - 1).lastColumn : 0;
    QJsonArray cells;
    for (int index = 0; index < pageCount; ++index) {
        const office::CellRange page = pagination.page(index);
        const double sheetLeft = sheet.columnLeft(page.firstColumn);
        const double sheetTop = sheet.rowTop(page.firstRow);
        // Sheet points to paper points: the page's top-left cell at the
        // margins' corner, drawn at the print scale from there.
        auto x = [&](int column) {
            return printable.left() + (sheet.columnLeft(column) - sheetLeft) * scale;
        };
        auto y = [&](int row) { return printable.top() + (sheet.rowTop(row) - sheetTop) * scale; };
        const QRectF area(QPointF(x(page.firstColumn), y(page.firstRow)),
                          QPointF(x(page.lastColumn + 1), y(page.lastRow + 1)));
        // On the rightmost pages a line may run on over the empty paper.
        const double textRight = page.lastColumn >= lastColumn
                                     ? std::max(area.right(), printable.right())
                                     : area.right();
        std::unordered_set<std::uint64_t> areasDone;
        for (int row = page.firstRow; row <= page.lastRow; ++row) {
            for (int column = page.firstColumn; column <= page.lastColumn; ++column) {
                const auto merged = sheet.mergedArea(row, column);
                office::CellRange range{row, column, row, column};
                if (merged) {
                    const auto key = (std::uint64_t(merged->firstRow) << 32) |
                                     std::uint32_t(merged->firstColumn);
                    if (!areasDone.insert(key).second)
                        continue;
                    range = *merged;
                }
                const office::Sheet::Entry* e = sheet.entry(range.firstRow, range.firstColumn);
                if (!e || e->text == 0)
                    continue;
                const office::CellFormat f = sheet.formatAt(e->format);
                QRectF box(QPointF(x(range.firstColumn), y(range.firstRow)),
                           QPointF(x(range.lastColumn + 1), y(range.lastRow + 1)));
                box = box.intersected(area); // the page is cut at its edges
                QRectF room = box;
                if (!merged && !f.wrap && !f.shrink && !f.stacked) {
                    const bool right = f.horizontal == HAlign::General ||
                                       f.horizontal == HAlign::Left ||
                                       f.horizontal == HAlign::Center;
                    const bool left =
                        f.horizontal == HAlign::Right || f.horizontal == HAlign::Center;
                    int next = column + 1;
                    while (right && next <= page.lastColumn && isFree(sheet, row, next))
                        room.setRight(x(++next));
                    if (right && next > page.lastColumn)
                        room.setRight(textRight);
                    int previous = column - 1;
                    while (left && previous >= page.firstColumn && isFree(sheet, row, previous))
                        room.setLeft(x(previous--));
                }
                QString layout = f.stacked ? QStringLiteral("stack")
                                 : f.wrap  ? QStringLiteral("wrap")
                                           : QStringLiteral("line");
                if (f.shrink)
                    layout += QStringLiteral("+shrink");
                const std::string& text = sheet.textAt(e->text);
                cells.append(QJsonArray{index, rectArray(box), rectArray(room),
                                        QString::fromUtf8(text.data(), qsizetype(text.size())),
                                        layout});
            }
        }
    }
    QJsonObject o;
    o.insert(QStringLiteral("pages"), pageCount);
    o.insert(QStringLiteral("paper"),
             QJsonArray{pagination.paperSize().width(), pagination.paperSize().height()});
    o.insert(QStringLiteral("cells"), cells);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(o).toJson(QJsonDocument::Compact)) < 0) {
        if (error)
            *error = "cannot write " + path.toStdString();
        return false;
    }
    return true;
}
