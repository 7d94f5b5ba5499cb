#include "charts/MelonVineChart.h"

#include "charts/ChartText.h"
#include "charts/ChartTree.h"
#include "charts/GenerationText.h"
#include "platform/db/Recordset.h"
#include "platform/office/ExcelConstants.h"
#include "platform/text/ByteText.h"
#include "sheets/ExcelSession.h"
#include "sheets/OutputSession.h"
#include "sheets/SheetHelpers.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"
#include "store/ProgramState.h"

#include <array>
#include <set>

namespace charts
{

namespace xl = office::xl;

namespace
{

// Pages are filled a little short of the paper, so that viewers whose rows
// come out slightly taller break at the same rows.
constexpr double kPageSlack = 0.98;

// Rows whose generation is NULL or empty: their generation text is empty.
std::set<int> rowsWithoutGeneration(db::Connection& conn, const std::string& volume)
{
    std::set<int> rows;
    const auto id = store::volumeIdentifier(volume);
    db::Recordset rs;
    rs.bind(conn);
    if (!id || !rs.open("select bh from " + *id + " where sdh is null or sdh=''"))
        return rows;
    for (int i = 0; i < rs.recordCount(); ++i, rs.moveNext())
        rows.insert(int(rs.integer(0)));
    return rows;
}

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
    MelonVineWriter(const ChartOptions& options, std::set<int> withoutGeneration)
        : m_options(options), m_withoutGeneration(std::move(withoutGeneration))
    {
    }

    int rowCounter = 1;

    void writeDirectory(const ChartTree& tree)
    {
        m_tree = &tree;
        for (auto& list : m_levelRows)
            list.clear();
        const int n = int(tree.roots.size());
        for (int i = 0; i < n; ++i)
            place(tree.roots[i], i + 1, n);
    }

  private:
    static int columnOf(int level) { return 3 + level; } // D .. H

    void place(int index, int position, int siblings)
    {
        const ChartNode& node = m_tree->nodes[index];
        const int level = node.level;
        if (level < 5)
            m_levelRows[level + 1].clear();
        const int n = int(node.children.size());
        for (int i = 0; i < n; ++i)
            place(node.children[i], i + 1, n);

        const int row = n == 0 ? ++rowCounter : m_levelRows[level + 1].front();
        m_levelRows[level].push_back(row);
        if (level < 5)
            joinToFirstSibling(level, row);
        writeMelonVineCell(node, position, siblings, row);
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
        const office::Sheet* sheet = sheets::activeSheet();
        const int column = columnOf(level);
        for (int r = rows[rows.size() - 2] + 1; r <= row; ++r) {
            if (sheet && !sheet->text(r, column).empty())
                continue;
            sheets::writeRange({.range = sheets::toColumnLetters(column) + std::to_string(r),
                                .value = m_options.glyphs.vertical,
                                .fontName = m_options.fontName,
                                .fontSize = 12,
                                .horizontalAlignment = xl::kLeft,
                                .verticalAlignment = xl::kCenter});
        }
    }

    void writeMelonVineCell(const ChartNode& node, int position, int siblings, int row) const
    {
        std::string name = node.row.mz;
        if (text::byteLength(name) == 2)
            name = text::leftBytes(m_options.genealogyName, 2) + name;
        name = inTextMode(name);
        const std::string value =
            melonVineConnector(m_options.glyphs, node.level, position, siblings) +
            (m_withoutGeneration.count(node.row.bh) ? generationText({})
                                                    : twoDigitGeneration(node.row.sdh)) +
            name;
        const std::string range =
            sheets::toColumnLetters(columnOf(node.level)) + std::to_string(row);
        sheets::writeRange({.range = range,
                            .value = value,
                            .fontName = m_options.fontName,
                            .fontSize = 12,
                            .horizontalAlignment = xl::kLeft,
                            .verticalAlignment = xl::kCenter});
        sheets::setRowHeight(range, 14.25);
        if (node.level == 1)
            sheets::writeRange({.range = sheets::cell('C', row),
                                .value = node.row.fz,
                                .fontName = m_options.fontName,
                                .fontSize = 12,
                                .horizontalAlignment = xl::kLeft,
                                .verticalAlignment = xl::kCenter});
    }

    const ChartOptions& m_options;
    const ChartTree* m_tree = nullptr;
    std::array<std::vector<int>, 7> m_levelRows; // index = level
    std::set<int> m_withoutGeneration;           // rows whose sdh is NULL or empty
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
                        .verticalAlignment = xl::kCenter});
    sheets::setRowHeight("A1", 50);

    MelonVineWriter writer(options,
                           rowsWithoutGeneration(*options.connection, options.outputVolume));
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
                            .verticalAlignment = xl::kCenter});
        sheets::setRowHeight(sheets::cell('A', r), 32);
        writer.rowCounter = r;
        headingRows.insert(r);
        writer.writeDirectory(
            readChartTree(*options.connection, options.outputVolume, directory.bh));
        options.progress.position(++position);
    }
    breakMelonVinePages(headingRows);
    return sheets::OutputFile{"世系图瓜瓞",
                              store::safeFileName(options.outputVolume + "世系图瓜瓞.xls"), true};
}

} // namespace charts
