#include "store/MemberEdits.h"

#include "platform/db/Recordset.h"
#include "platform/db/Transaction.h"
#include "platform/text/ByteText.h"
#include "platform/text/ChineseScript.h"
#include "store/RowRenames.h"

#include <array>
#include <utility>

namespace store
{

namespace
{

struct PhraseRow {
    const char* order;
    const char* son;
    const char* daughter;
};

// The phrases of the birth orders 1 .. 10 (index 0 unused), then of the
// orders that are words.
constexpr std::array<PhraseRow, 11> kRanks{{
    {"", "", ""},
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
}};

constexpr std::array<PhraseRow, 4> kWords{{
    {"之", "之子", "之女"},
    {"嗣", "嗣子", "嗣女"},
    {"养", "养子", "养女"},
    {"继", "继子", "继女"},
}};

constexpr std::array<const char*, 11> kNumerals{"",   "一", "二", "三", "四", "五",
                                                "六", "七", "八", "九", "十"};

} // namespace

int birthRank(const std::string& birthOrder)
{
    for (int rank = 1; rank <= 10; ++rank)
        if (birthOrder == kRanks[rank].order || birthOrder == kNumerals[rank])
            return rank;
    return 0;
}

std::string relationPhrase(const std::string& relation, const std::string& birthOrder)
{
    const bool son = relation == "子";
    if (const int rank = birthRank(birthOrder))
        return son ? kRanks[rank].son : kRanks[rank].daughter;
    if (birthOrder == "赘" && son)
        return "赘子";
    for (const PhraseRow& row : kWords)
        if (birthOrder == row.order)
            return son ? row.son : row.daughter;
    // An order the table does not know still says son or daughter.
    return son ? "之子" : "之女";
}

namespace
{

// The phrase of the table that ends fz, or "" when none does.
std::string phraseAtEnd(const std::string& fz)
{
    auto endsWith = [&fz](const std::string& tail) {
        return fz.size() >= tail.size() &&
               fz.compare(fz.size() - tail.size(), tail.size(), tail) == 0;
    };
    auto search = [&endsWith](const auto& rows) -> std::string {
        for (const PhraseRow& row : rows)
            for (const char* phrase : {row.son, row.daughter})
                if (*phrase && endsWith(phrase))
                    return phrase;
        return {};
    };
    if (std::string phrase = search(kRanks); !phrase.empty())
        return phrase;
    if (std::string phrase = search(kWords); !phrase.empty())
        return phrase;
    if (endsWith("赘子"))
        return "赘子";
    return {};
}

// The relation a phrase at the end of fz records; the relation box's first
// item ("子") when fz ends with no phrase, so no piece of a name is shown.
std::string relationOfFz(const std::string& fz)
{
    const std::string phrase = phraseAtEnd(fz);
    return phrase.empty() ? std::string("子") : text::rightBytes(phrase, 2);
}

// The birth order preset for a sibling of a row with birth order ph: the
// next number, the numerals 一 .. 十 counting as 1 .. 10.
std::string nextBirthOrder(const std::string& ph)
{
    if (const int rank = birthRank(ph))
        return std::to_string(rank + 1);
    return std::to_string(db::leadingInteger(ph) + 1);
}

} // namespace

std::string fatherNameFromFz(const std::string& fz)
{
    return fz.substr(0, fz.size() - phraseAtEnd(fz).size());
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
    switch (mode) {
    case MemberDialogMode::InsertSibling: {
        p.caption = "插入[ " + selectedName + " ]的一个同辈";
        p.number = std::to_string(maxRowNumber(conn, table) + 1);
        p.parent = std::to_string(row.fbh);
        p.generation = std::to_string(row.sdh);
        p.trueFather = std::to_string(row.fbh);
        const auto father = readRow(conn, table, row.zfbh);
        p.fatherName = (father && father->fbh != 0) ? father->mz : std::string();
        p.relation = relationOfFz(row.fz);
        p.birthOrder = nextBirthOrder(row.ph);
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
        p.relation = "子"; // a new child starts on the first items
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
        // The stored relation, so that saving unchanged keeps it.
        p.relation = (row.zhn == "子" || row.zhn == "女") ? row.zhn : relationOfFz(row.fz);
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

std::string numberBoxProblem(const std::string& label, const std::string& typed)
{
    if (trimBlanks(typed).empty())
        return label + "不能为空，请填入一个整数。";
    if (!parseSmallInt(typed))
        return label + "“" + typed + "”不是 -32768 到 32767 之间的整数。";
    return {};
}

EditResult insertMember(db::Connection& conn, const std::string& table, const MemberInput& in)
{
    const auto id = volumeIdentifier(table);
    if (!id)
        return EditResult::failure("“" + table + "”不是卷表。");
    for (const auto& [label, typed] :
         {std::pair<std::string, const std::string&>{"编号", in.number},
          {"父编号", in.parent},
          {"图标号（世代号）", in.generation},
          {"真父编号", in.trueFather}})
        if (std::string problem = numberBoxProblem(label, typed); !problem.empty())
            return EditResult::failure(problem);
    const int number = *parseSmallInt(in.number);
    const int parent = *parseSmallInt(in.parent);
    const int trueFather = *parseSmallInt(in.trueFather);
    const int generation = *parseSmallInt(in.generation);
    if (readRow(conn, table, number))
        return EditResult::failure("编号 " + std::to_string(number) + " 已被另一条记录使用。");
    const std::string fz = in.fatherName + relationPhrase(in.relation, in.birthOrder);
    if (const auto why = memberTextTooLong(storedName(in.name), in, fz))
        return EditResult::failure(*why);
    if (!conn.execute("INSERT INTO " + *id +
                          " (bh,mz,fbh,zfbh,sdh,zhn,ph,fz,zf) values (?,?,?,?,?,?,?,?,?)",
                      {sqlNumber(number), db::Value(storedName(in.name)), sqlNumber(parent),
                       sqlNumber(trueFather), sqlNumber(generation), db::Value(in.relation),
                       db::Value(in.birthOrder), db::Value(fz),
                       db::Value(std::string(in.deceased ? "0" : "1"))}))
        return EditResult::failure("数据库拒绝了这条记录：" + conn.lastError());
    return EditResult::success();
}

EditResult modifyMember(db::Connection& conn, const std::string& genealogyId,
                        const std::string& table, int bh, const MemberInput& in)
{
    const auto id = volumeIdentifier(table);
    if (!id)
        return EditResult::failure("“" + table + "”不是卷表。");
    for (const auto& [label, typed] :
         {std::pair<std::string, const std::string&>{"父编号", in.parent},
          {"图标号（世代号）", in.generation}})
        if (std::string problem = numberBoxProblem(label, typed); !problem.empty())
            return EditResult::failure(problem);
    const auto parent = parseSmallInt(in.parent);
    const auto generation = parseSmallInt(in.generation);
    const auto before = readRow(conn, table, bh);
    if (!before)
        return EditResult::failure("记录不存在");
    const std::string name = storedName(in.name);
    const std::string fz = in.fatherName + relationPhrase(in.relation, in.birthOrder);
    if (const auto why = memberTextTooLong(name, in, fz))
        return EditResult::failure(*why);
    return storeNameWithPhoto(conn, genealogyId, table, bh, before->mz, name, [&] {
        return conn.execute("update " + *id +
                                " set mz=?, fbh=?, sdh=?, zhn=?, ph=?, fz=?, zf=? where bh=?",
                            {db::Value(name), sqlNumber(*parent), sqlNumber(*generation),
                             db::Value(in.relation), db::Value(in.birthOrder), db::Value(fz),
                             db::Value(std::string(in.deceased ? "0" : "1")), sqlNumber(bh)});
    });
}

} // namespace store
