#pragma once

#include "store/ProgramState.h"
#include "store/VolumeRows.h"

#include <string>

namespace store
{

// The birth order 1 .. 10, written in digits ("1") or as a Chinese numeral
// ("一"); 0 for any other text.
int birthRank(const std::string& birthOrder);

// The phrase put after the father's name in fz: relation "子" takes the son
// column, any other relation the daughter column. A birth order of no row of
// the table (empty, "11", 赘 for a daughter, free text) gives 之子 or 之女, so
// fz always tells a son from a daughter.
std::string relationPhrase(const std::string& relation, const std::string& birthOrder);

// The father's name part of fz: fz without a phrase of the table at its end.
std::string fatherNameFromFz(const std::string& fz);

enum class FiveGenerationCheck {
    Passes,  // a child may be added
    TooDeep, // the row is in the fifth generation of its chart (or deeper)
    NoRow,   // the row does not exist or its chart cannot be found
};

// May row bh get a child? A directory row always may; a member may when it
// stands fewer than four generations below its chart's first level.
FiveGenerationCheck checkFiveGenerations(db::Connection& conn, const std::string& table, int bh);

// What the member dialog shows when it opens on the selected row.
struct MemberPresets {
    std::string caption;
    std::string number;     // 编号
    std::string parent;     // 父编号
    std::string generation; // 世代号
    std::string trueFather; // 真父编号 (insert modes)
    std::string fatherName; // 父名
    std::string relation;   // 关系
    std::string birthOrder; // 排行
    bool deceased = false;  // 故否
    bool parentEditable = false;
    bool generationEditable = false;
    bool nameLimited = false; // 4 bytes at most in the insert modes
    std::string name;         // 名字 (modify mode)
};

// Captions and the child mode's father name use the row's stored name.
MemberPresets memberPresets(db::Connection& conn, const std::string& table, int selectedBh,
                            MemberDialogMode mode);

// What the user leaves in the member dialog.
struct MemberInput {
    std::string number; // insert modes
    std::string parent;
    std::string generation;
    std::string trueFather; // insert modes
    std::string name;       // trimmed and made simplified by saveMember
    std::string fatherName;
    std::string relation;
    std::string birthOrder;
    bool deceased = false;
};

// Why a number box's text cannot be stored (empty, or not a smallint),
// naming the box by `label`; empty when it can.
std::string numberBoxProblem(const std::string& label, const std::string& typed);

// Inserts a member row. Numbers must be whole numbers in range and the
// number free, else nothing is written and the error says which box is wrong.
EditResult insertMember(db::Connection& conn, const std::string& table, const MemberInput& in);

// Changes row bh; afterwards renames its photo from the old stored name to
// the new one when the file exists.
EditResult modifyMember(db::Connection& conn, const std::string& genealogyId,
                        const std::string& table, int bh, const MemberInput& in);

// The name as stored: trimmed of blanks at both ends, in simplified characters.
std::string storedName(const std::string& typed);

} // namespace store
