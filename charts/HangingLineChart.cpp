#include "charts/HangingLineChart.h"

#include "charts/ChartText.h"
#include "charts/ChildGroups.h"
#include "charts/LeafSlots.h"
#include "platform/db/RowReader.h"
#include "platform/office/ExcelConstants.h"
#include "sheets/OutputSession.h"
#include "sheets/SheetHelpers.h"
#include "sheets/TextHelpers.h"
#include "store/Folders.h"
#include "store/ProgramState.h"

#include <algorithm>
#include <functional>

namespace charts
{

namespace xl = office::xl;

namespace
{

using sheets::RangeFormat;

constexpr int kRed = 255;

using office::CellRange;

std::string cellName(int column, int row)
{
    return sheets::toColumnLetters(column) + std::to_string(row);
}

CellRange cell(int column, int row)
{
    return {row, column, row, column};
}

CellRange area(int c1, int r1, int c2, int r2)
{
    return {r1, c1, r2, c2};
}

// Column numbers named by their letters.
constexpr int kB = 2, kD = 4, kR = 18, kS = 19, kAG = 33, kAH = 34, kDB = 106, kDC = 107, kDM = 117,
              kDN = 118, kEG = 137, kEH = 138;

// The texts a page prints besides its members.
struct PageTexts {
    std::string genealogyName;
    std::string hallName;
    std::string volume;
    std::string directory;
    std::string pageNumber;
    std::optional<int> firstGeneration;
};

class PageWriter
{
  public:
    PageWriter(HangingLineLayout layout, std::string font)
        : m_vertical(layout == HangingLineLayout::Vertical), m_font(std::move(font)),
          m_slots(m_vertical ? 0 : 2)
    {
    }

    int rowsPerPage() const { return m_vertical ? 19 : 141; }

    void setUpSheet() const
    {
        if (m_vertical) {
            sheets::setPageMargins(50, 45, 60, 50);
            sheets::setPageOrientation(2);
            sheets::setColumnWidth("A1", 0.4);
            sheets::setColumnWidth("B1", 2.6);
            sheets::setColumnWidth("C1:EH1", 0.54);
            return;
        }
        sheets::setPageMargins(50, 50, 45, 40);
        sheets::setPageOrientation(1);
        const std::pair<const char*, double> widths[] = {
            {"A1", 0.46}, {"B1", 3.38}, {"C1", 0.46}, {"D1", 7.2}, {"S1", 0.46}};
        for (const auto& [column, width] : widths)
            sheets::setColumnWidth(column, width);
        for (int level = 1; level <= 5; ++level) {
            const int n = nameColumn(level);
            sheets::setColumnWidth(cellName(n - 1, 1), 2.38);
            sheets::setColumnWidth(cellName(n, 1), 6.6);
            if (level < 5)
                sheets::setColumnWidth(cellName(n + 1, 1), 2.38);
        }
    }

    // Writes page `page` (1-based) of the sheet; `placed` runs after each member drawn.
    void writePage(int page, const PageTexts& texts, const ChartTree& tree,
                   const std::vector<PageMember>& members, const std::function<void(int)>& placed)
    {
        const int r0 = rowsPerPage() * (page - 1);
        if (page > 1)
            sheets::addRowPageBreak(r0 + 1);
        setRowHeights(r0);
        writeLabels(r0, texts.firstGeneration);
        m_slots.startPage();
        for (const PageMember& m : members) {
            if (m.arriving) {
                m_slots.openLevel(m.level + 1);
                continue;
            }
            const LeafSlot slot = placeLeafSlots(m_slots, m.level, m.childCount);
            drawMember(r0, tree.nodes[m.node], m.level, slot, m.childCount);
            if (placed)
                placed(m.node);
        }
        writeHeader(r0, texts);
        sheets::setBorderAround(m_vertical ? area(1, r0 + 1, kEH, r0 + 19)
                                           : area(1, r0 + 1, kS, r0 + 141),
                                xl::kDouble);
    }

  private:
    static int nameColumn(int level) { return 6 + 3 * (level - 1); } // F, I, L, O, R

    RangeFormat format(std::string value, double size, bool bold, bool merge, bool wrap,
                       bool verticalText) const
    {
        RangeFormat f;
        f.merge = merge ? 1 : 0;
        f.value = std::move(value);
        f.fontName = m_font;
        f.fontSize = size;
        f.bold = bold ? 1 : 0;
        f.horizontalAlignment = xl::kCenter;
        f.verticalAlignment = xl::kCenter;
        f.lineStyle = xl::kContinuous;
        f.shrinkToFit = 1;
        f.wrapText = wrap ? 1 : 0;
        f.verticalText = verticalText ? 1 : 0;
        return f;
    }

    void redBox(const CellRange& range, const RangeFormat& f) const
    {
        sheets::writeRange(range, f);
        sheets::setBorderColor(range, kRed);
    }

    void setRowHeights(int r0) const
    {
        if (m_vertical) {
            static const double heights[] = {6,  30, 6,  60, 18, 40, 18, 18, 40, 18,
                                             18, 40, 18, 18, 40, 18, 18, 40, 6};
            for (int i = 0; i < 19; ++i)
                sheets::setRowHeight(cellName(1, r0 + 1 + i), heights[i]);
            return;
        }
        sheets::setRowHeight(cellName(1, r0 + 1), 1.8);
        sheets::setRowHeight(cellName(1, r0 + 2), 4);
        sheets::setRowHeight(cellName(1, r0 + 3), 11);
        sheets::setRowHeight(cellName(1, r0 + 4), 1.8);
        sheets::setRowHeight(cellName(1, r0 + 5) + ":" + cellName(1, r0 + 140), 5.2);
        sheets::setRowHeight(cellName(1, r0 + 141), 2);
    }

    void writeLabels(int r0, std::optional<int> firstGeneration) const
    {
        if (m_vertical)
            redBox(cell(kB, r0 + 4), format("关系", 14, false, false, false, true));
        for (int k = 1; k <= 5; ++k) {
            // A directory without members has no generation to number.
            const std::string label =
                firstGeneration ? sheets::formatCountNumeral(*firstGeneration + k - 1) + "世" : "";
            if (m_vertical)
                redBox(area(kB, r0 + 3 * k + 2, kB, r0 + 3 * k + 3),
                       format(label, 13, false, true, false, true));
            else
                redBox(cell(nameColumn(k), r0 + 3), format(label, 12, false, true, false, false));
        }
    }

    void writeHeader(int r0, const PageTexts& t) const
    {
        if (m_vertical) {
            const int r = r0 + 2;
            sheets::writeRange(area(kB, r, kR, r),
                               format(t.genealogyName, 20, true, true, true, false));
            sheets::writeRange(area(kS, r, kAG, r), format(t.volume, 14, true, true, true, false));
            sheets::writeRange(area(kAH, r, kDB, r),
                               format(t.directory, 14, true, true, true, false));
            sheets::writeRange(area(kDC, r, kDM, r),
                               format(t.pageNumber, 14, true, true, true, false));
            sheets::writeRange(area(kDN, r, kEG, r),
                               format(t.hallName, 20, true, true, true, false));
            sheets::setBorderColor(area(kB, r, kEG, r), kRed);
            return;
        }
        sheets::writeRange(area(kB, r0 + 3, kB, r0 + 24),
                           format(t.genealogyName, 20, true, true, true, true));
        sheets::writeRange(area(kB, r0 + 25, kB, r0 + 40),
                           format(t.volume, 13, true, true, true, true));
        sheets::writeRange(area(kB, r0 + 41, kB, r0 + 110),
                           format(t.directory, 13, true, true, false, true));
        sheets::writeRange(area(kB, r0 + 111, kB, r0 + 120),
                           format(t.pageNumber, 12, true, true, true, true));
        sheets::writeRange(area(kB, r0 + 121, kB, r0 + 140),
                           format(t.hallName, 20, true, true, true, true));
        sheets::setBorderColor(area(kB, r0 + 3, kB, r0 + 140), kRed);
    }

    void drawMember(int r0, const ChartNode& node, int level, const LeafSlot& place,
                    int childCount) const
    {
        const int s = place.slot;
        const std::string name = inTextMode(node.row.mz);
        if (m_vertical) {
            const int n = r0 + 6 + 3 * (level - 1);
            if (place.bar)
                sheets::setBorderLineStyle(
                    area(place.firstChild + 1, n + 2, place.lastChild, n + 2), xl::kEdgeTop,
                    xl::kContinuous);
            redBox(area(s, n, s + 1, n), format(name, 11, false, true, false, true));
            if (level == 1)
                redBox(area(s, r0 + 4, s + 1, r0 + 4),
                       format(node.row.fz, 11, false, true, false, true));
            sheets::setBorderLineStyle(cell(s, n - 1), xl::kEdgeRight, xl::kContinuous);
            if (childCount > 0)
                sheets::setBorderLineStyle(cell(s, n + 1), xl::kEdgeRight, xl::kContinuous);
            return;
        }
        const int n = nameColumn(level);
        if (place.bar)
            sheets::setBorderLineStyle(
                area(n + 2, r0 + place.firstChild + 1, n + 2, r0 + place.lastChild), xl::kEdgeLeft,
                xl::kContinuous);
        redBox(area(n, r0 + s, n, r0 + s + 1), format(name, 11, false, true, false, false));
        if (level == 1)
            redBox(area(kD, r0 + s, kD, r0 + s + 1),
                   format(node.row.fz, 11, false, true, false, false));
        sheets::setBorderLineStyle(cell(n - 1, r0 + s), xl::kEdgeBottom, xl::kContinuous);
        if (childCount > 0)
            sheets::setBorderLineStyle(cell(n + 1, r0 + s), xl::kEdgeBottom, xl::kContinuous);
    }

    bool m_vertical;
    std::string m_font;
    LeafSlotState m_slots;
};

// A member row with the columns the chart prints.
struct MemberRow {
    int bh = 0;
    int fbh = 0;
    int sdh = 0;
    std::string mz;
    std::string fz;
};

// The rows of a query on bh, mz, fbh and, when asked, sdh and fz; none when
// it fails.
std::vector<MemberRow> readMemberRows(db::Connection& conn, const std::string& sql,
                                      const std::vector<db::Value>& params, bool firstLevel)
{
    std::vector<MemberRow> rows;
    db::RowReader reader;
    if (!reader.open(conn, sql, params))
        return rows;
    while (reader.next()) {
        MemberRow& row = rows.emplace_back();
        row.bh = int(reader.integer(0));
        row.mz = reader.text(1);
        row.fbh = int(reader.integer(2));
        if (firstLevel) {
            row.sdh = int(reader.integer(3));
            row.fz = reader.text(4);
        }
    }
    if (!reader.lastError().empty())
        rows.clear();
    return rows;
}

// The trees of a volume's directories as the directory walk yields them:
// level 1 by generation then number, each parent's children by number, five
// levels. The member rows of the whole volume are read once; a directory's
// walk hands each parent's children out once, as a query per parent would.
// Only level 1 prints a relation and numbers the generations: below it the
// rows carry bh, mz and fbh alone.
class MemberTreeReader
{
  public:
    MemberTreeReader(db::Connection& conn, const std::string& table)
        : m_conn(conn), m_id(store::volumeIdentifier(table))
    {
        if (!m_id)
            return;
        // Rows whose fbh can equal a row number, as "fbh = bh" compares them.
        m_rows = readMemberRows(conn,
                                "select bh, mz, fbh from " + *m_id +
                                    " where typeof(fbh) in ('integer', 'real')"
                                    " and fbh = cast(fbh as integer) order by bh",
                                {}, false);
        std::vector<int> parents;
        parents.reserve(m_rows.size());
        for (const MemberRow& row : m_rows)
            parents.push_back(row.fbh);
        m_children = ChildGroups(parents);
    }

    ChartTree read(int directoryBh)
    {
        m_tree = {};
        if (!m_id)
            return {};
        m_children.startWalk();
        std::vector<MemberRow> first =
            readMemberRows(m_conn,
                           "select bh, mz, fbh, sdh, fz from " + *m_id +
                               " where fbh=? and fbh<>0 order by sdh asc, bh asc",
                           {db::Value(static_cast<long long>(directoryBh))}, true);
        for (const MemberRow& row : first)
            visit(row, 1, -1);
        if (!m_tree.roots.empty())
            m_tree.firstGeneration = m_tree.nodes[m_tree.roots.front()].row.sdh;
        return std::move(m_tree);
    }

  private:
    static constexpr int kLevels = 5;

    void visit(const MemberRow& row, int level, int parent)
    {
        const int index = int(m_tree.nodes.size());
        ChartNode& node = m_tree.nodes.emplace_back();
        node.level = level;
        node.row.bh = row.bh;
        node.row.fbh = row.fbh;
        node.row.sdh = row.sdh;
        node.row.mz = row.mz;
        node.row.fz = row.fz;
        if (parent < 0)
            m_tree.roots.push_back(index);
        else
            m_tree.nodes[parent].children.push_back(index);
        if (level < kLevels)
            for (const int child : m_children.take(row.bh))
                visit(m_rows[std::size_t(child)], level + 1, index);
        ChartNode& done = m_tree.nodes[index];
        if (done.children.empty()) {
            done.firstLeaf = done.lastLeaf = m_tree.leafCount++;
        } else {
            done.firstLeaf = m_tree.nodes[done.children.front()].firstLeaf;
            done.lastLeaf = m_tree.nodes[done.children.back()].lastLeaf;
        }
    }

    db::Connection& m_conn;
    std::optional<std::string> m_id;
    std::vector<MemberRow> m_rows; // by bh
    ChildGroups m_children;        // rows by fbh, then bh
    ChartTree m_tree;
};

void emitPageMembers(const ChartTree& tree, int index, int lo, int hi, std::vector<PageMember>& out)
{
    const ChartNode& node = tree.nodes[index];
    out.push_back({index, node.level, true, 0});
    int drawn = 0;
    for (int child : node.children) {
        const ChartNode& c = tree.nodes[child];
        if (c.lastLeaf < lo || c.firstLeaf > hi)
            continue;
        emitPageMembers(tree, child, lo, hi, out);
        ++drawn;
    }
    out.push_back({index, node.level, false, drawn});
}

} // namespace

std::vector<std::vector<PageMember>> splitChartPages(const ChartTree& tree, int leavesPerPage)
{
    const int per = leavesPerPage > 0 ? leavesPerPage : kLeavesPerPage;
    const int pageCount = tree.leafCount > 0 ? (tree.leafCount + per - 1) / per : 1;
    std::vector<std::vector<PageMember>> pages(pageCount);
    for (int p = 0; p < pageCount; ++p) {
        const int lo = p * per;
        const int hi = lo + per - 1;
        for (int root : tree.roots) {
            const ChartNode& r = tree.nodes[root];
            if (r.lastLeaf >= lo && r.firstLeaf <= hi)
                emitPageMembers(tree, root, lo, hi, pages[p]);
        }
    }
    return pages;
}

std::optional<sheets::OutputFile> exportHangingLineChart(const ChartOptions& options,
                                                         HangingLineLayout layout)
{
    const bool vertical = layout == HangingLineLayout::Vertical;
    sheets::openFitToWidthSession();
    PageWriter writer(layout, options.fontName);
    writer.setUpSheet();
    store::programState().outputFont = options.fontName;

    const int directories = int(options.directories.size());
    int position = 0;
    const int steps =
        vertical ? volumeRowCount(*options.connection, options.outputVolume) : directories;
    options.progress.maximum(steps);
    int page = 0;
    MemberTreeReader members(*options.connection, options.outputVolume);
    for (const sheets::DirectoryEntry& directory : options.directories) {
        const ChartTree tree = members.read(directory.bh);
        PageTexts texts;
        texts.genealogyName = inTextMode(options.genealogyName);
        texts.hallName = inTextMode(options.hallName);
        texts.volume = options.outputVolume;
        texts.firstGeneration = tree.firstGeneration;
        const std::string heading = inTextMode(printedDirectoryName(directory.name));
        std::vector<bool> drawn(tree.nodes.size(), false);
        const auto placed = [&](int node) {
            if (vertical && !drawn[node]) {
                drawn[node] = true;
                options.progress.position(++position);
            }
        };
        const auto pages = splitChartPages(tree, kLeavesPerPage);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            ++page;
            texts.directory = i == 0 ? heading : heading + "（续）";
            texts.pageNumber = "第" + sheets::formatCountNumeral(page) + "页";
            writer.writePage(page, texts, tree, pages[i], placed);
        }
        options.progress.position(++position);
    }
    // Rows below the fifth generation are not drawn: the bar ends full all the same.
    options.progress.position(steps);
    const std::string stem = vertical ? "世系图竖" : "世系图横";
    return sheets::OutputFile{stem, store::safeFileName(options.outputVolume + stem + ".xls"),
                              true};
}

} // namespace charts
