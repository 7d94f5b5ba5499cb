#include "charts/TrueLineWalk.h"

#include "charts/GenerationText.h"
#include "platform/db/Recordset.h"
#include "platform/db/RowReader.h"
#include "platform/text/ByteText.h"
#include "platform/text/ChineseScript.h"
#include "store/VolumeRows.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace charts
{

namespace
{

const std::string kFullWidthSpace = "\u3000";

// A row's true father; a row entered without one (the add-members grid)
// hangs under its parent.
const std::string kTrueFather = "coalesce(zfbh, fbh)";

void walkLevel(std::vector<OutlineCursor>& cursors, int level, const TrueChildrenFunction& children,
               const OutlineVisit& visit)
{
    OutlineCursor& cursor = cursors[std::size_t(level - 1)];
    const int count = cursor.recordCount();
    for (int i = 1; i <= count; ++i) {
        cursor.position = i;
        visit(cursors, level);
        if (level < kTrueLineLevels) {
            cursors[std::size_t(level)] = {children(cursor.current().bh), 0};
            walkLevel(cursors, level + 1, children, visit);
        }
    }
}

std::string shownName(const std::string& mz, const OutlineStyle& style)
{
    return style.traditional ? text::convertToTraditional(mz) : mz;
}

// The links of one row of a volume as the outline charts read it. A row's
// true father is its zfbh, or its fbh when no zfbh is recorded (the
// add-members grid leaves it out); the table's checks keep both whole numbers
// or NULL.
struct TrueLineLinks {
    long long sdhValue = 0;
    long long fbh = 0;
    long long trueFather = 0;
    bool sdhIsNull = false;
    bool fbhIsNull = false;
    bool hasTrueFather = false;
};

// Members are held in blocks of a bounded size rather than in one array of
// megabytes: freed, a block goes back to the heap for what comes next (the
// sheet, the file's writer) instead of back to the system.
constexpr std::size_t kBlockMembers = 4096;

// Every row of a volume in bh order: its member and its links, side by side.
struct TrueLineRows {
    std::vector<std::vector<OutlineMember>> blocks; // kBlockMembers each, the last one less
    std::vector<TrueLineLinks> links;

    OutlineMember& member(std::size_t i) { return blocks[i / kBlockMembers][i % kBlockMembers]; }
};

// Every row of the volume table `id` in bh order.
TrueLineRows readTrueLineRows(db::Connection& conn, const std::string& id)
{
    TrueLineRows rows;
    db::RowReader reader;
    // Room for every row at once: growing would copy them and touch twice the memory.
    if (reader.open(conn, "select count(*) from " + id) && reader.next())
        rows.links.reserve(std::size_t(std::max(0LL, reader.integer(0))));
    if (reader.open(conn, "select bh, mz, sdh, fbh, zfbh from " + id + " order by bh"))
        while (reader.next()) {
            if (rows.blocks.empty() || rows.blocks.back().size() == kBlockMembers)
                rows.blocks.emplace_back().reserve(kBlockMembers);
            rows.blocks.back().push_back(
                {int(reader.integer(0)), std::string(reader.text(1)), std::string(reader.text(2))});
            TrueLineLinks& r = rows.links.emplace_back();
            r.sdhIsNull = reader.isNull(2);
            r.sdhValue = reader.integer(2);
            r.fbhIsNull = reader.isNull(3);
            r.fbh = reader.integer(3);
            const int father = reader.isNull(4) ? 3 : 4;
            r.hasTrueFather = !reader.isNull(father);
            r.trueFather = reader.integer(father);
        }
    // The pages read are not needed again while the chart is written.
    conn.releaseCache();
    return rows;
}

// The rows that `take` accepts, as lists of true children: each list in bh
// order. The members are moved into the lists, which stay with the function.
template <typename Take> TrueChildrenFunction trueChildren(TrueLineRows& rows, Take take)
{
    std::vector<std::pair<int, int>> order; // true father, row
    order.reserve(rows.links.size());
    for (std::size_t i = 0; i < rows.links.size(); ++i)
        if (rows.links[i].hasTrueFather && take(rows.links[i]))
            order.push_back({int(rows.links[i].trueFather), int(i)});
    std::sort(order.begin(), order.end());
    struct Group {
        int father = 0;
        std::size_t block = 0, first = 0, count = 0;
    };
    struct Lists {
        std::vector<Group> groups; // by father
        std::vector<std::vector<OutlineMember>> blocks;
    };
    auto lists = std::make_shared<Lists>();
    // Each list whole within one block, a block of kBlockMembers unless a
    // list is longer.
    for (std::size_t k = 0; k < order.size();) {
        const int father = order[k].first;
        std::size_t end = k + 1;
        while (end < order.size() && order[end].first == father)
            ++end;
        const std::size_t count = end - k;
        if (lists->blocks.empty() ||
            lists->blocks.back().capacity() - lists->blocks.back().size() < count)
            lists->blocks.emplace_back().reserve(std::max(kBlockMembers, count));
        std::vector<OutlineMember>& block = lists->blocks.back();
        lists->groups.push_back({father, lists->blocks.size() - 1, block.size(), count});
        for (; k < end; ++k)
            block.push_back(std::move(rows.member(std::size_t(order[k].second))));
    }
    return [lists](int bh) {
        const auto group =
            std::lower_bound(lists->groups.begin(), lists->groups.end(), bh,
                             [](const Group& g, int father) { return g.father < father; });
        if (group == lists->groups.end() || group->father != bh)
            return std::span<const OutlineMember>{};
        return std::span<const OutlineMember>(lists->blocks[group->block].data() + group->first,
                                              group->count);
    };
}

TrueChildrenFunction noTrueChildren()
{
    return [](int) { return std::span<const OutlineMember>{}; };
}

} // namespace

void walkTrueLine(const std::vector<OutlineMember>& firstLevel,
                  const TrueChildrenFunction& children, const OutlineVisit& visit)
{
    std::vector<OutlineCursor> cursors(kTrueLineLevels);
    cursors[0] = {firstLevel, 0};
    walkLevel(cursors, 1, children, visit);
}

std::string formatOutlineRow(const OutlineCursor& cursor, int position, const std::string& prefix,
                             const OutlineStyle& style)
{
    const OutlineMember& member = cursor.rows[std::size_t(position - 1)];
    std::string name = shownName(member.mz, style);
    if (text::byteLength(name) == 2)
        name = text::leftBytes(style.surname, 2) + name;
    const int n = cursor.recordCount();
    const std::string& connector =
        (n == 1 || position == n) ? style.glyphs.bottomLeftCorner : style.glyphs.teeRight;
    return prefix + connector + generationText(member.sdh) + name;
}

std::string outlineRowText(const std::vector<OutlineCursor>& cursors, int level,
                           const OutlineStyle& style)
{
    const OutlineCursor& cursor = cursors[std::size_t(level - 1)];
    if (level == 1) {
        const int n = cursor.recordCount();
        const int i = cursor.position;
        const std::string& connector = n == 1   ? style.glyphs.marker
                                       : i == 1 ? style.glyphs.topLeftCorner
                                       : i == n ? style.glyphs.bottomLeftCorner
                                                : style.glyphs.teeRight;
        return connector + generationText(cursor.current().sdh) +
               shownName(cursor.current().mz, style);
    }
    std::string prefix;
    for (int j = 1; j < level; ++j) {
        const OutlineCursor& above = cursors[std::size_t(j - 1)];
        prefix += above.position < above.recordCount() ? style.glyphs.vertical : kFullWidthSpace;
    }
    return formatOutlineRow(cursor, cursor.position, prefix, style);
}

std::vector<std::string> outlineRows(const std::vector<OutlineMember>& firstLevel,
                                     const TrueChildrenFunction& children,
                                     const OutlineStyle& style)
{
    std::vector<std::string> rows;
    walkTrueLine(firstLevel, children, [&](const std::vector<OutlineCursor>& cursors, int level) {
        rows.push_back(outlineRowText(cursors, level, style));
    });
    return rows;
}

FullChartRows readFullChart(db::Connection& conn, const std::string& table)
{
    FullChartRows chart;
    chart.children = noTrueChildren();
    const auto id = store::volumeIdentifier(table);
    if (!id)
        return chart;
    TrueLineRows rows = readTrueLineRows(conn, *id);

    // The root: the smallest true father above 0.
    std::optional<long long> root;
    for (const TrueLineLinks& r : rows.links)
        if (r.hasTrueFather && r.trueFather > 0) {
            ++chart.trueLineRowCount;
            if (!root || r.trueFather < *root)
                root = r.trueFather;
        }
    if (root) {
        std::vector<std::size_t> first;
        for (std::size_t i = 0; i < rows.links.size(); ++i) {
            const TrueLineLinks& r = rows.links[i];
            if (r.hasTrueFather && r.trueFather == *root && !r.fbhIsNull && r.fbh != 0)
                first.push_back(i);
        }
        // By sdh (NULL first), then bh.
        std::stable_sort(first.begin(), first.end(), [&](std::size_t a, std::size_t b) {
            const TrueLineLinks& ra = rows.links[a];
            const TrueLineLinks& rb = rows.links[b];
            return std::pair(!ra.sdhIsNull, ra.sdhValue) < std::pair(!rb.sdhIsNull, rb.sdhValue);
        });
        for (const std::size_t i : first)
            chart.firstLevel.push_back(rows.member(i));
    }
    // Member rows only.
    chart.children =
        trueChildren(rows, [](const TrueLineLinks& r) { return !r.fbhIsNull && r.fbh > 0; });
    return chart;
}

std::vector<OutlineMember> fullChartFirstLevel(db::Connection& conn, const std::string& table)
{
    return readFullChart(conn, table).firstLevel;
}

std::vector<OutlineMember> branchesFirstLevel(db::Connection& conn, const std::string& table,
                                              const std::string& name)
{
    const auto id = store::volumeIdentifier(table);
    if (!id || name.empty())
        return {};
    const std::string sql = "select bh, mz, sdh, " + kTrueFather + " as zfbh, fbh from " + *id +
                            " where mz=? order by bh asc limit 1";
    db::Recordset rs;
    rs.bind(conn);
    for (const std::string& form : {text::convertToSimplified(name), name}) {
        if (!rs.open(sql, {db::Value(form)}) || rs.recordCount() == 0)
            continue;
        if (rs.isNull("zfbh") || rs.integer("fbh") == 0)
            return {};
        return {{int(rs.integer("bh")), rs.text("mz"), rs.text("sdh")}};
    }
    return {};
}

TrueChildrenFunction branchesChildren(db::Connection& conn, const std::string& table)
{
    const auto id = store::volumeIdentifier(table);
    if (!id)
        return noTrueChildren();
    TrueLineRows rows = readTrueLineRows(conn, *id);
    return trueChildren(rows, [](const TrueLineLinks&) { return true; });
}

} // namespace charts
