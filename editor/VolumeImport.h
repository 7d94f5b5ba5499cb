#pragma once

#include "platform/office/Sheet.h"
#include "store/VolumeRows.h"

#include <functional>
#include <string>
#include <vector>

namespace editor {

// A sheet's used range as texts: row 0 holds the headings, every later row
// one volume row in columns A .. M (bh, mz, fbh, zfbh, sdh, zhn, ph, fz, js,
// zf, li, zz, xc). Columns after M are ignored.
using SheetCells = std::vector<std::vector<std::string>>;

// Columns A .. M of a sheet as texts: row 1 (the headings), then only the
// rows that hold data in those columns, each as wide as the used range up
// to column M. `rowNumbers` (when given) gets each row's sheet row number.
SheetCells sheetCells(const office::Sheet& sheet, std::vector<int>* rowNumbers = nullptr);

struct ImportProblem {
    int sheetRow = 0; // 1-based row number as the spreadsheet shows it
    std::string why;
};

struct ImportCheck {
    std::vector<store::VolumeRow> rows;          // ready to store (texts simplified, dates in words)
    std::vector<ImportProblem> problems;  // every problem found, in sheet order
};

// Reads and checks every row of the sheet before anything is stored: whole
// numbers in range for bh, fbh, zfbh and sdh, no bh twice, texts within
// their column limits, at least 13 columns (an empty sheet has none).
// `rowNumbers` gives the sheet row of each row of `cells`; without it row i
// is sheet row i + 1.
ImportCheck checkImportSheet(SheetCells cells, const std::vector<int>& rowNumbers = {});

// Replaces every row of the volume table with `rows`, in one transaction:
// on any failure the old rows stay. `progress` is told the rows stored so far.
store::EditResult replaceVolumeRows(db::Connection& conn, const std::string& table,
                             const std::vector<store::VolumeRow>& rows,
                             const std::function<void(int)>& progress = {});

} // namespace editor
