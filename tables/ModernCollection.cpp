#include "tables/ModernCollection.h"

#include "platform/text/ByteText.h"
#include "sheets/TextHelpers.h"
#include "tables/FiveGenEngine.h"
#include "tables/TableText.h"

namespace tables
{

namespace
{

constexpr int kLevels = 5;

void appendMember(const MemberRow& row, std::size_t lineBytes, bool stacked,
                  ModernDirectory& directory)
{
    // The lines are joined with nothing between them, a lone CR or LF
    // dropped like CR LF; a tab prints as a full-width space.
    std::string joined = sheets::oneLineText(row.js);
    if (stacked)
        joined = sheets::toStackedText(joined);
    std::vector<std::string> lines = cutPieces(joined, lineBytes, lineBytes);
    const std::size_t entries = std::max<std::size_t>(1, (lines.size() + 1) / 2);
    lines.resize(entries * 2);
    for (std::size_t e = 0; e < entries; ++e) {
        ModernEntry entry;
        entry.lines = {std::move(lines[2 * e]), std::move(lines[2 * e + 1])};
        if (e == 0) {
            entry.relation = row.fz;
            entry.generation = decimal(row.sdh);
            entry.shortName = text::leftBytes(row.mz, 4);
        }
        directory.entries.push_back(std::move(entry));
    }
}

} // namespace

void collectModernEntries(const VolumeChildren& volume, int rowNumber, std::size_t lineBytes,
                          ModernDirectory& directory, bool stacked)
{
    std::vector<int> parents{rowNumber};
    for (int level = 1; level <= kLevels; ++level) {
        std::vector<int> next;
        for (int parent : parents)
            for (const MemberRow* row : volume.byGeneration(parent)) {
                if (level < kLevels)
                    next.push_back(row->bh);
                appendMember(*row, lineBytes, stacked, directory);
            }
        if (level < kLevels)
            directory.levels[std::size_t(level - 1)] = next;
        parents = std::move(next);
    }
}

void collectModernEntries(db::Connection& conn, const std::string& volumeTable, int rowNumber,
                          std::size_t lineBytes, ModernDirectory& directory, bool stacked)
{
    collectModernEntries(VolumeChildren(conn, volumeTable), rowNumber, lineBytes, directory,
                         stacked);
}

void runModernTables(db::Connection& conn, const ModernOptions& options, ModernPageWriter& writer,
                     TableProgress& progress)
{
    const int count = int(options.roots.size());
    const int rows = memberCount(conn, options.volumeTable, false);
    const std::string description = volumeDescription(conn, options.volumeTable);
    const VolumeChildren volume(conn, options.volumeTable);
    for (int i = 1; i <= count; ++i) {
        const sheets::DirectoryEntry& root = options.roots[std::size_t(i - 1)];
        progress.setCaption("请稍等...正在置总数" + decimal(count) + "之" + decimal(i) +
                            "的数据！");
        progress.beginPart(i - 1, count);
        progress.setMaximum(rows);
        progress.setValue(0);
        ModernDirectory directory;
        directory.rowNumber = root.bh;
        directory.description = description;
        directory.title = tableTitle(root.name, options.traditional);
        collectModernEntries(volume, root.bh, writer.lineBytes(), directory, writer.stacksText());
        const int entries = int(directory.entries.size());
        const int perPage = writer.entriesPerPage();
        directory.pageCount = entries / perPage + (entries % perPage ? 1 : 0);
        writer.writePages(directory);
    }
    progress.setCaption("置数据完毕！");
}

} // namespace tables
