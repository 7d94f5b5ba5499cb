#pragma once

#include "platform/office/CellRange.h"
#include "platform/office/Picture.h"
#include "sheets/RangeFormat.h"

#include <functional>
#include <string>
#include <string_view>

namespace sheets
{

// Helpers that write and format sheet 1 of the active workbook (the
// session's excelApp). Ranges are Excel references ("A1", "C1:EH1", "B:S").
// With no workbook open, or with a malformed range, a helper does nothing;
// a value Excel refuses changes nothing. None reports a failure.

// Column width in characters of every column the range touches (0..255).
void setColumnWidth(const std::string& range, double width);

// Writes and formats one range: merge, value, font name, size, bold,
// alignments, every cell's borders, shrink, wrap, stacked text, in that order.
void writeRange(const RangeFormat& format);

// Row height in points of every row the range touches (0..409).
void setRowHeight(const std::string& range, double height);

// Protects sheet 1 with the password when the workbook is saved.
void protectSheet(const std::string& password);

// Closes the active workbook and empties excelApp; harmless when none is open.
void closeExcel();

// Margins of sheet 1 in points; the orientation stays as it was. Keeps the
// page set-up in the session's pageSetup.
void setPageMargins(int left, int right, int top, int bottom);

// 1 portrait, 2 landscape; other values change nothing.
void setPageOrientation(int orientation);

// Text of a cell (sheet, row, column from 1) of the active workbook,
// converted to simplified characters; "" for an empty or missing cell.
std::string readCellText(int sheet, int row, int column);

// One outer edge of the range (7 left, 8 top, 9 bottom, 10 right).
void setBorderLineStyle(const std::string& range, int edge, int lineStyle);

// The four outer edges of the range (1 thin, -4119 double).
void setBorderAround(const std::string& range, int lineStyle);

// Every edge of every cell of the range, inner lines included.
void setRangeLineStyle(const std::string& range, int lineStyle);

// Embeds a picture file at (left, top) with the given size, all in points.
// The picture is always embedded whatever the link and save flags. A missing
// or unreadable file adds nothing. `fit` says whether the picture is
// stretched to the size or keeps its shape inside it, centred.
void insertPicture(const std::string& file, int link, int save, double left, double top, int width,
                   int height, office::PictureFit fit = office::PictureFit::Stretch);

// Colours every line of the range (Excel colour 0xBBGGRR; 255 is red); a
// missing line becomes a thin one.
void setBorderColor(const std::string& range, int color);

// A manual page break above the row (from 2).
void addRowPageBreak(int row);

// The same writes on a range given by its corners (in either order), as
// the reference text of those corners would give it; format.range is not read.
void writeRange(const office::CellRange& range, const RangeFormat& format);
void setBorderLineStyle(const office::CellRange& range, int edge, int lineStyle);
void setBorderAround(const office::CellRange& range, int lineStyle);
void setRowHeight(const office::CellRange& range, double height);
void setBorderColor(const office::CellRange& range, int color);

// Excel column letters of column n from 1: 1 "A", 27 "AA", 702 "ZZ", 703 "AAA".
std::string toColumnLetters(int n);

// "B12" and "B12:C13" range texts of single-letter columns.
std::string cell(char column, int row);
std::string area(char firstColumn, int firstRow, char lastColumn, int lastRow);

} // namespace sheets
