#include "tables/FiveGenEngine.h"

#include "platform/db/Recordset.h"
#include "platform/text/ByteText.h"
#include "platform/text/FullWidth.h"
#include "sheets/TextHelpers.h"
#include "store/VolumeRows.h"
#include "tables/TableText.h"
#include "tables/VolumeChildren.h"

#include <algorithm>
#include <span>
#include <unordered_set>

namespace tables
{

namespace
{

constexpr int kLevels = 5;
constexpr int kFirstPieceLines = 7;
constexpr int kFurtherPieceLines = 9;
constexpr int kVerticalPiecesWritten = 8;
constexpr std::size_t kFirstHorizontalPiece = 120;
constexpr std::size_t kFurtherHorizontalPiece = 144;

std::string withoutPunctuation(const std::string& text)
{
    return trimSpaces(sheets::keepHanziOnly(text::toFullWidth(text)));
}

// One moment of a table's walk at one member, as sheets::MemberVisit.
struct RowVisit {
    enum Moment { Arriving, Leaving };
    int level = 1;
    Moment moment = Arriving;
    const MemberRow* row = nullptr;
    int childCount = -1;
};

// Placement and writing of the members of one table.
class TableWalk
{
  public:
    TableWalk(const FiveGenOptions& options, FiveGenSheet& sheet, TableProgress& progress,
              int spreadOffset)
        : m_options(options), m_sheet(sheet), m_progress(progress)
    {
        m_placement.nextPosition.fill(1);
        m_placement.spreadOffset = spreadOffset;
    }

    void visit(const RowVisit& v)
    {
        if (v.moment == RowVisit::Leaving) {
            m_progress.advance();
            return;
        }
        const MemberRow& row = *v.row;
        const int c = v.level;
        FiveGenPlacement& p = m_placement;
        if (c == 1) {
            p.position = m_firstRowWritten
                             ? *std::max_element(p.nextPosition.begin() + 1, p.nextPosition.end())
                             : 1;
            if (m_options.order == TableOrder::ByGeneration)
                m_heading =
                    inScript(sheets::oneLineText(row.fz + row.mz) + "世系", m_options.traditional);
        } else if (m_lastLevel == c - 1) {
            p.position = m_levelPosition[c - 1]; // first child: on its parent's first page
        } else {
            p.position = *std::max_element(p.nextPosition.begin() + c, p.nextPosition.end());
        }
        m_firstRowWritten = true;
        m_lastLevel = c;
        p.levelRow = m_sheet.isVertical() ? c + 1 : 2 * c;

        FiveGenMember member;
        member.name = row.mz;
        member.headingText = m_heading;
        member.position = p.position;
        member.levelRow = p.levelRow;
        member.spreadOffset = p.spreadOffset;
        if (m_sheet.isVertical()) {
            VerticalText shaped = shapeMemberTextVertical(row.js, row.fz, m_options);
            p.pieceCount = shaped.pieceCount;
            member.lines = std::move(shaped.lines);
        } else {
            member.pieces = shapeMemberTextHorizontal(row.js, m_options);
            p.pieceCount = int(member.pieces.size());
        }
        member.pieceCount = p.pieceCount;
        m_sheet.writeMember(member);

        noteGeneration(c, row.sdh, p.position, p.pieceCount);
        m_levelPosition[c] = p.position;
        p.position += p.pieceCount;
        p.nextPosition[c] = p.position;
    }

    // The first position after every page that a member of the table reached.
    int nextFreePosition() const
    {
        return *std::max_element(m_placement.nextPosition.begin() + 1,
                                 m_placement.nextPosition.end());
    }

    const std::vector<std::array<int, kLevels>>& bandGenerations() const
    {
        return m_bandGenerations;
    }

  private:
    // The member's generation on every spread his pages reach.
    void noteGeneration(int level, int generation, int position, int pieces)
    {
        const int firstSpread = (position + 1) / 2;
        const int lastSpread = (position + pieces) / 2;
        if (int(m_bandGenerations.size()) < lastSpread) {
            std::array<int, kLevels> none;
            none.fill(kNoMember);
            m_bandGenerations.resize(std::size_t(lastSpread), none);
        }
        for (int t = firstSpread; t <= lastSpread; ++t) {
            int& band = m_bandGenerations[std::size_t(t - 1)][std::size_t(level - 1)];
            band = band == kNoMember || band == generation ? generation : kMixedGenerations;
        }
    }

    const FiveGenOptions& m_options;
    FiveGenSheet& m_sheet;
    TableProgress& m_progress;
    FiveGenPlacement m_placement;
    std::array<int, 6> m_levelPosition{};
    bool m_firstRowWritten = false;
    int m_lastLevel = 0;
    std::string m_heading;
    std::vector<std::array<int, kLevels>> m_bandGenerations;
};

// Visits the member and his descendants down to the fifth level, depth
// first: arriving before the children (in row-number order), leaving after.
template <typename Visit>
void walkMember(const VolumeChildren& volume, const MemberRow& row, int level, Visit& visit)
{
    visit(RowVisit{level, RowVisit::Arriving, &row, -1});
    if (level == kLevels) {
        visit(RowVisit{level, RowVisit::Leaving, &row, -1});
        return;
    }
    const std::span<const MemberRow> children = volume.byNumber(row.bh);
    for (const MemberRow& child : children)
        walkMember(volume, child, level + 1, visit);
    visit(RowVisit{level, RowVisit::Leaving, &row, int(children.size())});
}

// Members of the walk below the member, himself included.
int membersBelow(const VolumeChildren& volume, const MemberRow& row, int level)
{
    int count = 1;
    if (level < kLevels)
        for (const MemberRow& child : volume.byNumber(row.bh))
            count += membersBelow(volume, child, level + 1);
    return count;
}

// Marks the member and his descendants down to the fifth level of a table
// that he heads.
void markWalked(const VolumeChildren& volume, const MemberRow& row, int level,
                std::unordered_set<int>& walked)
{
    walked.insert(row.bh);
    if (level < kLevels)
        for (const MemberRow& child : volume.byNumber(row.bh))
            markWalked(volume, child, level + 1, walked);
}

} // namespace

VerticalText shapeMemberTextVertical(const std::string& js, const std::string& fz,
                                     const FiveGenOptions& options)
{
    std::string text = options.removePunctuation ? withoutPunctuation(js) : js;
    if (options.addRelation)
        text = fz + "　　" + text;
    // Stacked text gives every character a full line, so digits and Latin
    // letters are cut as the full-width characters they print as.
    text = sheets::toStackedText(text);
    const std::size_t width = std::size_t(std::max(2, options.columnLineBytes));

    // Every line of the text starts a new column line.
    std::vector<std::string> columnLines;
    for (const std::string& line : splitLines(text))
        for (std::string& part : cutPieces(line, width, width))
            columnLines.push_back(std::move(part));

    VerticalText shaped;
    const int count = int(columnLines.size());
    if (count > kFirstPieceLines)
        shaped.pieceCount =
            1 + (count - kFirstPieceLines + kFurtherPieceLines - 1) / kFurtherPieceLines;
    const int written = std::min(shaped.pieceCount, kVerticalPiecesWritten);
    int next = 0;
    for (int k = 1; k <= written; ++k) {
        const int lines = k == 1 ? kFirstPieceLines : kFurtherPieceLines;
        std::vector<std::string> piece(lines);
        for (int l = 0; l < lines && next < count; ++l)
            piece[l] = columnLines[next++];
        shaped.lines.push_back(std::move(piece));
    }
    return shaped;
}

std::vector<std::string> shapeMemberTextHorizontal(const std::string& js,
                                                   const FiveGenOptions& options)
{
    std::string text = options.removePunctuation ? withoutPunctuation(js) : js;
    // The lines are joined: a wrapped piece that kept any line break, a lone
    // CR or LF included, would leave the rest of a printed line blank and
    // lose its last characters below the box. A tab is a full-width space.
    text = text::toFullWidth(sheets::oneLineText(text));
    std::vector<std::string> pieces =
        cutPieces(text, kFirstHorizontalPiece, kFurtherHorizontalPiece);
    if (pieces.empty())
        pieces.emplace_back();
    return pieces;
}

GenerationSpan generationSpan(db::Connection& conn, const std::string& volumeTable)
{
    GenerationSpan span;
    const auto id = store::volumeIdentifier(volumeTable);
    db::Recordset rs;
    rs.bind(conn);
    if (!id || !rs.open("select min(sdh), max(sdh) from " + *id + " where fbh>0") ||
        rs.recordCount() == 0 || rs.isNull(0) || rs.isNull(1))
        return span;
    const int low = int(rs.integer(0));
    const int high = int(rs.integer(1));
    const int generations = high - low + 1;
    span.first = low;
    span.tables = generations / kLevels + (generations % kLevels ? 1 : 0);
    return span;
}

std::vector<std::vector<const MemberRow*>> generationTableRoots(const VolumeChildren& volume,
                                                                const GenerationSpan& span)
{
    std::vector<std::vector<const MemberRow*>> roots(std::size_t(std::max(0, span.tables)));
    if (roots.empty())
        return roots;
    const std::vector<const MemberRow*> members = volume.allByGeneration();
    std::unordered_set<int> walked;
    for (const MemberRow* row : members) {
        const int offset = row->sdh - span.first;
        if (offset >= 0 && offset % kLevels == 0 && offset / kLevels < span.tables) {
            roots[std::size_t(offset / kLevels)].push_back(row);
            markWalked(volume, *row, 1, walked);
        }
    }
    // Members below a gap, their forebears first: each heads a walk of its own.
    for (const MemberRow* row : members) {
        if (walked.count(row->bh))
            continue;
        const int table = std::clamp((row->sdh - span.first) / kLevels, 0, span.tables - 1);
        roots[std::size_t(table)].push_back(row);
        markWalked(volume, *row, 1, walked);
    }
    for (auto& rows : roots)
        std::stable_sort(rows.begin(), rows.end(), [](const MemberRow* a, const MemberRow* b) {
            return a->sdh != b->sdh ? a->sdh < b->sdh : a->bh < b->bh;
        });
    return roots;
}

std::string generationLabel(const FiveGenTable& table, int t, int band)
{
    int generation = table.firstGeneration + band - 1;
    if (t >= 1 && t <= int(table.bandGenerations.size())) {
        const int shared = table.bandGenerations[std::size_t(t - 1)][std::size_t(band - 1)];
        if (shared == kMixedGenerations)
            return {};
        if (shared != kNoMember)
            generation = shared;
    }
    return sheets::formatCountNumeral(generation) + "世";
}

std::string volumeDescription(db::Connection& conn, const std::string& volumeTable)
{
    db::Recordset rs;
    rs.bind(conn);
    if (!rs.open("select js from 卷目录 where mz=? order by bh", {db::Value(volumeTable)}) ||
        rs.recordCount() == 0)
        return {};
    return rs.text(0);
}

int memberCount(db::Connection& conn, const std::string& volumeTable, bool membersOnly)
{
    const auto id = store::volumeIdentifier(volumeTable);
    db::Recordset rs;
    rs.bind(conn);
    if (!id || !rs.open("select count(*) from " + *id + (membersOnly ? " where fbh>0" : "")) ||
        rs.recordCount() == 0)
        return 0;
    return int(rs.integer(0));
}

int layOutFiveGenerationTables(db::Connection& conn, const FiveGenOptions& options,
                               FiveGenSheet& sheet, TableProgress& progress)
{
    int tables = 0;
    GenerationSpan span;
    if (options.order == TableOrder::ByDirectory) {
        tables = int(options.roots.size());
    } else if (options.order == TableOrder::ByGeneration) {
        span = generationSpan(conn, options.volumeTable);
        tables = span.tables;
    }
    const std::string description = volumeDescription(conn, options.volumeTable);
    const VolumeChildren volume(conn, options.volumeTable);
    const std::vector<std::vector<const MemberRow*>> generationRoots =
        options.order == TableOrder::ByGeneration ? generationTableRoots(volume, span)
                                                  : std::vector<std::vector<const MemberRow*>>();

    int spreadOffset = 0;
    for (int i = 1; i <= tables; ++i) {
        progress.setCaption("请稍等...正在置总数" + decimal(tables) + "之" + decimal(i) +
                            "的数据！");
        progress.beginPart(2 * (i - 1), 2 * tables);

        FiveGenTable table;
        table.tableCount = tables;
        table.tableIndex = i;
        table.order = options.order;
        table.volumeDescription = description;
        std::vector<const MemberRow*> firstLevel;
        if (options.order == TableOrder::ByDirectory) {
            const sheets::DirectoryEntry& root = options.roots[std::size_t(i - 1)];
            table.title = tableTitle(root.name, options.traditional);
            firstLevel = volume.byGeneration(root.bh);
            if (!firstLevel.empty())
                table.firstGeneration = firstLevel.front()->sdh;
        } else {
            // The table's own generations, also when a gap leaves the first
            // of them without members.
            table.firstGeneration = span.first + (i - 1) * kLevels;
            firstLevel = generationRoots[std::size_t(i - 1)];
        }

        // The bar measures the members of this table.
        int members = 0;
        for (const MemberRow* row : firstLevel)
            members += membersBelow(volume, *row, 1);
        progress.setMaximum(members);
        progress.setValue(0);

        TableWalk walk(options, sheet, progress, spreadOffset);
        auto visit = [&walk](const RowVisit& v) { walk.visit(v); };
        for (const MemberRow* row : firstLevel)
            walkMember(volume, *row, 1, visit);
        progress.setValue(0);
        table.nextFreePosition = walk.nextFreePosition();
        table.bandGenerations = walk.bandGenerations();
        progress.beginPart(2 * i - 1, 2 * tables);
        spreadOffset += sheet.formatSpreads(table, spreadOffset);
    }
    progress.setCaption("置数据完毕！");
    return spreadOffset;
}

} // namespace tables
