#pragma once

#include "store/VolumeRows.h"

namespace store
{

// Columns of the add-members grid.
enum GridColumn {
    GridNumber = 0,     // bh, never written
    GridName = 1,       // mz
    GridParent = 2,     // fbh
    GridGeneration = 3, // sdh
    GridRelation = 4,   // fz
    GridBiography = 5,  // js
    GridLiving = 6,     // zf
};

// Writes one edited cell of grid row `bh`. Texts are stored as typed (names
// trimmed); numbers must be whole numbers in range. When row bh does not
// exist yet, the first edit creates it with this cell's value; an empty name
// cannot create a row. A renamed row's photo follows its new name. A
// parent written to a row without a true father (zfbh NULL) is its true
// father as well.
EditResult writeGridCell(db::Connection& conn, const std::string& genealogyId,
                         const std::string& table, int bh, int column, const std::string& text);

} // namespace store
