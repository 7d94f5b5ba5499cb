#include "charts/MelonVineChart.h"

#include "charts/ChartText.h"
#include "charts/ChildGroups.h"
#include "charts/GenerationText.h"
#include "platform/db/Recordset.h"
#include "platform/db/RowReader.h"
#include "platform/office/ExcelConstants.h"
#include "platform/text/ByteText.h"
#include "sheets/CellWriter.h"
#include "sheets/ExcelSession.h"
#include "sheets/OutputSession.h"
#include "sheets/SheetHelpers.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"
#include "store/ProgramState.h"

#include <algorithm>
#include <array>
#include <set>
#include <span>

namespace charts
{

namespace xl = office::xl;

namespace
{

// Pages are filled a little short of the paper, so that viewers whose rows
// come out slightly taller break at the same rows.
constexpr double kPageSlack = 0.98;

// A member as his cell shows him. Without a generation (sdh NULL or empty)
// the generation text is empty.
struct VineMember {
    int bh = 0;
    int fbh = 0;
    int sdh = 0;
    bool hasGeneration = true;
    std::string mz;
    std::string fz; // level 1 only
};

// From the columns bh, fbh, mz, sdh.
VineMember vineMember(const db::RowReader& row)
{
    VineMember m;
    m.bh = int(row.integer(0));
    m.fbh = int(row.integer(1));
    m.mz = row.text(2);
    m.sdh = int(row.integer(3));
    m.hasGeneration = !row.text(3).empty();
    return m;
}

// Every row of a volume that has a parent, by fbh, then bh, read in one pass
// and kept for all directories: a directory's generations are looked up here,
// parent by parent, in the order of a query per parent.
class VineRows
{
  public:
    VineRows(db::Connection& conn, const std::string& volume)
        : m_conn(conn), m_id(store::volumeIdentifier(volume))
    {
        if (!m_id)
            return;
        db::RowReader reader;
        if (reader.open(conn, "select bh, fbh, mz, sdh from " + *m_id +
                                  " where fbh is not null order by bh"))
            while (reader.next())
                m_rows.push_back(vineMember(reader));
        // The pages read are not needed again while the chart is written.
        conn.releaseCache();
        std::vector<int> parents;
        parents.reserve(m_rows.size());
        for (const VineMember& row : m_rows)
            parents.push_back(row.fbh);
        m_children = ChildGroups(parents);
    }

    // Level 1 of directory row `directoryBh`, by sdh then bh, with their
    // relation texts. Starts the directory's walk.
    std::vector<VineMember> firstLevel(int directoryBh)
    {
        m_children.startWalk();
        std::vector<VineMember> rows;
        if (!m_id)
            return rows;
        db::RowReader reader;
        if (reader.open(m_conn,
                        "select bh, fbh, mz, sdh, fz from " + *m_id +
                            " where fbh=? and fbh<>0 order by sdh asc, bh asc",
                        {db::Value(static_cast<long long>(directoryBh))}))
            while (reader.next()) {
                rows.push_back(vineMember(reader));
                rows.back().fz = reader.text(4);
            }
        return rows;
    }

    // The children of row `bh`, by bh, to look up with row(). Within one
    // directory's walk each parent's children are handed out once: a row
    // reached again through a loop of fbh shows none.
    std::span<const int> children(int bh) { return m_children.take(bh); }

    const VineMember& row(int index) const { return m_rows[std::size_t(index)]; }

  private:
    db::Connection& m_conn;
    std::optional<std::string> m_id;
    std::vector<VineMember> m_rows; // by bh
    ChildGroups m_children;         // rows by fbh, then bh
};

std::string volumeDescription(db::Connection& conn, const std::string& volume)
{
    db::Recordset rs;
    rs.bind(conn);
    if (!rs.open("select js from 卷目录 where mz=?", {db::Value(volume)}))
        return {};
    return rs.text(0);
}

class MelonVineWriter
{
  public:
    explicit MelonVineWriter(const ChartOptions& options) : m_options(options) {}

    int rowCounter = 1;

    // Places the five generations below a directory row, each member after
    // his descendants.
    void writeDirectory(VineRows& rows, int directoryBh)
    {
        m_rows = &rows;
        for (auto& list : m_levelRows)
            list.clear();
        const std::vector<VineMember> first = rows.firstLevel(directoryBh);
        const int n = int(first.size());
        for (int i = 0; i < n; ++i)
            place(first[std::size_t(i)], 1, i + 1, n);
    }

  private:
    static int columnOf(int level) { return 3 + level; } // D .. H

    void place(const VineMember& member, int level, int position, int siblings)
    {
        int n = 0;
        if (level < 5) {
            m_levelRows[level + 1].clear();
            const auto children = m_rows->children(member.bh);
            n = int(children.size());
            for (int i = 0; i < n; ++i)
                place(m_rows->row(children[std::size_t(i)]), level + 1, i + 1, n);
        }

        const int row = n == 0 ? ++rowCounter : m_levelRows[level + 1].front();
        m_levelRows[level].push_back(row);
        if (level < 5)
            joinToFirstSibling(level, row);
        writeMelonVineCell(member, level, position, siblings, row);
    }

    // Fills the empty cells between the first sibling's row and this one.
    // The rows down to the previous sibling were filled when it was placed,
    // so only the rows below it are looked at; a cell is tested as written,
    // since converting a text never empties it.
    void joinToFirstSibling(int level, int row) const
    {
        const std::vector<int>& rows = m_levelRows[level];
        if (rows.size() < 2)
            return;
        const int column = columnOf(level);
        for (int r = rows[rows.size() - 2] + 1; r <= row; ++r) {
            if (m_sheet && !m_sheet->text(r, column).empty())
                continue;
            m_cells.write(r, column, m_options.glyphs.vertical);
        }
    }

    void writeMelonVineCell(const VineMember& member, int level, int position, int siblings,
                            int row) const
    {
        std::string name = member.mz;
        if (text::byteLength(name) == 2)
            name = text::leftBytes(m_options.genealogyName, 2) + name;
        name = inTextMode(name);
        const std::string value =
            melonVineConnector(m_options.glyphs, level, position, siblings) +
            (member.hasGeneration ? twoDigitGeneration(member.sdh) : generationText({})) + name;
        m_cells.write(row, columnOf(level), value);
        if (m_sheet)
            m_sheet->setRowHeight(row, row, 14.25);
        if (level == 1)
            m_cells.write(row, 3, member.fz);
    }

    const ChartOptions& m_options;
    office::Sheet* m_sheet = sheets::activeSheet();
    // Every member, glyph and relation cell: 12 pt, left, centred, shrunk
    // where longer than the cell, since the cell beside it may be written.
    const sheets::CellWriter m_cells{{.fontName = m_options.fontName,
                                      .fontSize = 12,
                                      .horizontalAlignment = xl::kLeft,
                                      .verticalAlignment = xl::kCenter,
                                      .shrinkToFit = 1}};
    VineRows* m_rows = nullptr;
    std::array<std::vector<int>, 7> m_levelRows; // index = level
};

} // namespace

void breakMelonVinePages(const std::set<int>& headingRows)
{
    office::Sheet* sheet = sheets::activeSheet();
    const auto used = sheet->usedRange();
    if (!used)
        return;
    const office::PageSetup& page = sheet->pageSetup();
    const double paper = page.orientation == office::Orientation::Portrait ? office::kA4HeightPoints
                                                                           : office::kA4WidthPoints;
    const double usable = (paper - page.topMargin - page.bottomMargin) * kPageSlack;
    double filled = 0;
    for (int row = 1; row <= used->lastRow; ++row) {
        const double height = sheet->rowHeight(row);
        if (filled > 0 && filled + height > usable) {
            // A heading goes over with its first members.
            const int at = headingRows.count(row - 1) && row - 1 > 1 ? row - 1 : row;
            sheets::addRowPageBreak(at);
            filled = 0;
            for (int r = at; r < row; ++r)
                filled += sheet->rowHeight(r);
        }
        filled += height;
    }
}

const std::string& melonVineConnector(const GlyphSet& glyphs, int level, int place, int siblings)
{
    if (siblings <= 1)
        return glyphs.horizontal;
    if (place == 1)
        return level == 1 ? glyphs.topLeftCorner : glyphs.teeDown;
    if (place == siblings)
        return glyphs.bottomLeftCorner;
    return glyphs.teeRight;
}

std::optional<sheets::OutputFile> exportMelonVineChart(const ChartOptions& options)
{
    sheets::openFitToWidthSession();
    sheets::setPageMargins(50, 50, 50, 40);
    sheets::setPageOrientation(1);
    sheets::setColumnWidth("A1", 4.36);
    sheets::setColumnWidth("B1", 3);
    sheets::setColumnWidth("C1:H1", 10);
    store::programState().outputFont = options.fontName;
    options.progress.maximum(int(options.directories.size()));

    const std::string title = store::readStartSettings().genealogyId + options.outputVolume +
                              volumeDescription(*options.connection, options.outputVolume) +
                              "世系瓜瓞图";
    sheets::writeRange({.range = "A1:I1",
                        .merge = 1,
                        .value = title,
                        .fontName = options.fontName,
                        .fontSize = 18,
                        .horizontalAlignment = xl::kCenter,
                        .verticalAlignment = xl::kCenter,
                        .shrinkToFit = 1});
    sheets::setRowHeight("A1", 50);

    VineRows rows(*options.connection, options.outputVolume);
    MelonVineWriter writer(options);
    std::set<int> headingRows;
    int position = 0;
    for (const sheets::DirectoryEntry& directory : options.directories) {
        const int r = writer.rowCounter + 1;
        sheets::writeRange({.range = sheets::area('C', r, 'H', r),
                            .merge = 1,
                            .value = directory.name,
                            .fontName = options.fontName,
                            .fontSize = 15,
                            .horizontalAlignment = xl::kCenter,
                            .verticalAlignment = xl::kCenter,
                            .shrinkToFit = 1});
        sheets::setRowHeight(sheets::cell('A', r), 32);
        writer.rowCounter = r;
        headingRows.insert(r);
        writer.writeDirectory(rows, directory.bh);
        options.progress.position(++position);
    }
    breakMelonVinePages(headingRows);
    return sheets::OutputFile{"世系图瓜瓞",
                              store::safeFileName(options.outputVolume + "世系图瓜瓞.xls"), true};
}

} // namespace charts
