#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store
{

// One row of a volume table as stored (UTF-8; NULL numbers read 0).
struct VolumeRow {
    int bh = 0;
    std::string mz;
    int fbh = 0;
    int zfbh = 0;
    int sdh = 0;
    std::string zhn;
    std::string ph;
    std::string fz;
    std::string js;
    std::string zf;
    std::string li;
    std::string zz;
    std::string xc;
};

// Outcome of an edit: ok, or the reason it was refused or failed.
struct EditResult {
    bool ok = false;
    std::string error;
    static EditResult success() { return {true, {}}; }
    static EditResult failure(std::string why) { return {false, std::move(why)}; }
};

// The quoted identifier of a volume table, or nothing for a name that is not one.
std::optional<std::string> volumeIdentifier(const std::string& table);

// The current row of a recordset opened on "select * from" a volume table
// (or on some of its columns, the others left empty).
VolumeRow rowFromRecordset(const db::Recordset& rs);

// Every row of an open recordset, from its first.
std::vector<VolumeRow> rowsFromRecordset(db::Recordset& rs);

// The row numbered bh, if there is one.
std::optional<VolumeRow> readRow(db::Connection& conn, const std::string& table, int bh);

// max(bh) of the table; 0 for an empty table (or an unreadable one).
int maxRowNumber(db::Connection& conn, const std::string& table);

// The directory row heading the chart of row bh, found by climbing fbh; the
// row itself when it is a directory row. Nothing when the chain breaks or loops.
std::optional<VolumeRow> chartDirectory(db::Connection& conn, const std::string& table, int bh);

// Every row below row bh by fbh, however deep, each once (a loop in the data
// cannot make this run forever). Parents come before their children.
std::vector<VolumeRow> descendantsByFbh(db::Connection& conn, const std::string& table, int bh);

// A number as a bound value.
inline db::Value sqlNumber(long long n)
{
    return db::Value(n);
}

// The text without blanks at either end.
std::string trimBlanks(const std::string& text);

// Why a text cannot go into a text column of a volume table, in words that
// name the field and its limit ("父名不能超过8个字"); nothing when it fits
// (or the column has no limit). Checked before anything is written.
std::optional<std::string> textTooLong(std::string_view column, const std::string& text);

// Parses a whole number typed in a box (blanks around it allowed) within the
// range of a row number column (-32768 .. 32767).
std::optional<int> parseSmallInt(const std::string& text);

} // namespace store
