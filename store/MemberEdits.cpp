#include "store/MemberEdits.h"

#include "platform/db/Recordset.h"
#include "platform/db/Transaction.h"
#include "platform/text/ByteText.h"
#include "platform/text/ChineseScript.h"
#include "store/PhotoFiles.h"

#include <array>
#include <utility>

namespace store
{

namespace
{

struct PhraseRow {
    const char* order;
    const char* son;
    const char* daughter; // "" = no phrase
};

constexpr std::array<PhraseRow, 14> kPhrases{{
    {"之", "之子", "之女"},
    {"1", "长子", "长女"},
    {"2", "次子", "次女"},
    {"3", "三子", "三女"},
    {"4", "四子", "四女"},
    {"5", "五子", "五女"},
    {"6", "六子", "六女"},
    {"7", "七子", "七女"},
    {"8", "八子", "八女"},
    {"9", "九子", "九女"},
    {"10", "十子", "十女"},
    {"嗣", "嗣子", "嗣女"},
    {"养", "养子", "养女"},
    {"继", "继子", "继女"},
}};

} // namespace

std::string relationPhrase(const std::string& relation, const std::string& birthOrder)
{
    const bool son = relation == "子";
    if (birthOrder == "赘")
        return son ? "赘子" : "";
    for (const PhraseRow& row : kPhrases)
        if (birthOrder == row.order)
            return son ? row.son : row.daughter;
    return {};
}

std::string fatherNameFromFz(const std::string& fz)
{
    auto endsWith = [&fz](const std::string& tail) {
        return fz.size() >= tail.size() &&
               fz.compare(fz.size() - tail.size(), tail.size(), tail) == 0;
    };
    for (const PhraseRow& row : kPhrases)
        for (const char* phrase : {row.son, row.daughter})
            if (*phrase && endsWith(phrase))
                return fz.substr(0, fz.size() - std::string(phrase).size());
    if (endsWith("赘子"))
        return fz.substr(0, fz.size() - std::string("赘子").size());
    return fz;
}

FiveGenerationCheck checkFiveGenerations(db::Connection& conn, const std::string& table, int bh)
{
    const auto row = readRow(conn, table, bh);
    if (!row)
        return FiveGenerationCheck::NoRow;
    if (row->fbh == 0)
        return FiveGenerationCheck::Passes;
    const auto directory = chartDirectory(conn, table, bh);
    if (!directory)
        return FiveGenerationCheck::NoRow;
    db::Recordset rs;
    rs.bind(conn);
    if (!rs.open("select sdh from " + *volumeIdentifier(table) + " where fbh=? order by bh",
                 {sqlNumber(directory->bh)}) ||
        rs.recordCount() == 0)
        return FiveGenerationCheck::Passes;
    const long long first = rs.integer(0);
    return row->sdh - first >= 4 ? FiveGenerationCheck::TooDeep : FiveGenerationCheck::Passes;
}

MemberPresets memberPresets(db::Connection& conn, const std::string& table, int selectedBh,
                            MemberDialogMode mode)
{
    MemberPresets p;
    const VolumeRow row = readRow(conn, table, selectedBh).value_or(VolumeRow{});
    const std::string& selectedName = row.mz;
    const std::string relationOfFz = text::rightBytes(row.fz, 2);
    p.relation = relationOfFz;
    switch (mode) {
    case MemberDialogMode::InsertSibling: {
        p.caption = "插入[ " + selectedName + " ]的一个同辈";
        p.number = std::to_string(maxRowNumber(conn, table) + 1);
        p.parent = std::to_string(row.fbh);
        p.generation = std::to_string(row.sdh);
        p.trueFather = std::to_string(row.fbh);
        const auto father = readRow(conn, table, row.zfbh);
        p.fatherName = (father && father->fbh != 0) ? father->mz : std::string();
        p.birthOrder = std::to_string(db::leadingInteger(row.ph) + 1);
        p.nameLimited = true;
        break;
    }
    case MemberDialogMode::InsertChild:
        p.caption = "插入[ " + selectedName + " ]的一个子代";
        p.number = std::to_string(maxRowNumber(conn, table) + 1);
        p.parent = std::to_string(selectedBh);
        p.trueFather = std::to_string(selectedBh);
        if (row.fbh == 0) {
            p.generation.clear();
            p.generationEditable = true;
            p.fatherName.clear();
        } else {
            p.generation = std::to_string(row.sdh + 1);
            p.fatherName = selectedName;
        }
        p.birthOrder = "一";
        p.nameLimited = true;
        break;
    case MemberDialogMode::ModifyMember:
        p.caption = "修改[ " + selectedName + " ]的资料";
        p.number = std::to_string(selectedBh);
        p.parent = std::to_string(row.fbh);
        p.generation = std::to_string(row.sdh);
        p.parentEditable = true;
        p.generationEditable = true;
        p.fatherName = fatherNameFromFz(row.fz);
        p.birthOrder = row.ph;
        p.deceased = row.zf == "0";
        p.name = row.mz;
        break;
    }
    return p;
}

namespace
{

std::optional<std::string> memberTextTooLong(const std::string& name, const MemberInput& in,
                                             const std::string& fz)
{
    for (const auto& [column, text] : {std::pair<const char*, const std::string&>{"mz", name},
                                       {"zhn", in.relation},
                                       {"ph", in.birthOrder},
                                       {"fz", fz}})
        if (auto why = textTooLong(column, text))
            return why;
    return std::nullopt;
}

} // namespace

std::string storedName(const std::string& typed)
{
    return text::convertToSimplified(trimBlanks(typed));
}

EditResult insertMember(db::Connection& conn, const std::string& table, const MemberInput& in)
{
    const auto id = volumeIdentifier(table);
    const auto number = parseSmallInt(in.number);
    const auto parent = parseSmallInt(in.parent);
    const auto trueFather = parseSmallInt(in.trueFather);
    const auto generation = parseSmallInt(in.generation);
    if (!id || !number || !parent || !trueFather || !generation)
        return EditResult::failure("编号、父编号或世代号不是有效的整数");
    const std::string fz = in.fatherName + relationPhrase(in.relation, in.birthOrder);
    if (const auto why = memberTextTooLong(storedName(in.name), in, fz))
        return EditResult::failure(*why);
    if (!conn.execute("INSERT INTO " + *id +
                          " (bh,mz,fbh,zfbh,sdh,zhn,ph,fz,zf) values (?,?,?,?,?,?,?,?,?)",
                      {sqlNumber(*number), db::Value(storedName(in.name)), sqlNumber(*parent),
                       sqlNumber(*trueFather), sqlNumber(*generation), db::Value(in.relation),
                       db::Value(in.birthOrder), db::Value(fz),
                       db::Value(std::string(in.deceased ? "0" : "1"))}))
        return EditResult::failure(conn.lastError());
    return EditResult::success();
}

EditResult modifyMember(db::Connection& conn, const std::string& genealogyId,
                        const std::string& table, int bh, const MemberInput& in)
{
    const auto id = volumeIdentifier(table);
    const auto parent = parseSmallInt(in.parent);
    const auto generation = parseSmallInt(in.generation);
    if (!id || !parent || !generation)
        return EditResult::failure("父编号或世代号不是有效的整数");
    const auto before = readRow(conn, table, bh);
    if (!before)
        return EditResult::failure("记录不存在");
    const std::string name = storedName(in.name);
    const std::string fz = in.fatherName + relationPhrase(in.relation, in.birthOrder);
    if (const auto why = memberTextTooLong(name, in, fz))
        return EditResult::failure(*why);
    if (!conn.execute("update " + *id +
                          " set mz=?, fbh=?, sdh=?, zhn=?, ph=?, fz=?, zf=? where bh=?",
                      {db::Value(name), sqlNumber(*parent), sqlNumber(*generation),
                       db::Value(in.relation), db::Value(in.birthOrder), db::Value(fz),
                       db::Value(std::string(in.deceased ? "0" : "1")), sqlNumber(bh)}))
        return EditResult::failure(conn.lastError());
    renamePhoto(genealogyId, table, bh, before->mz, name);
    return EditResult::success();
}

} // namespace store
