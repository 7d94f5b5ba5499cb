#include "biographies/BiographyExport.h"

#include "biographies/BiographySheet.h"
#include "biographies/FinishOutput.h"
#include "biographies/VolumeQuery.h"
#include "platform/db/Recordset.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/PaintedWhileBusy.h"
#include "platform/ui/Utf8.h"
#include "sheets/OutputSession.h"
#include "sheets/SheetHelpers.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"

#include <algorithm>
#include <mutex>

namespace biographies
{

bool readBiographyVolume(db::Connection& conn, const std::string& table,
                         std::vector<BiographyEntry>* entries, std::string* description,
                         std::string* error)
{
    db::Recordset rs;
    rs.bind(conn);
    if (!rs.open("select js from 卷目录 where mz=?", {db::Value(table)})) {
        *error = rs.lastError();
        return false;
    }
    *description = rs.text("js");
    // In position order (sdh, then bh), sorted here: SQLite would sort
    // whole rows, biographies and all.
    if (!openVolumeQuery(rs, "bh,mz,js,xc,sdh", table, "", error))
        return false;
    struct Position {
        db::Value sdh, bh;
        std::size_t read;
    };
    std::vector<Position> positions;
    std::vector<BiographyEntry> read;
    positions.reserve(std::size_t(rs.recordCount()));
    read.reserve(std::size_t(rs.recordCount()));
    for (int i = 0; i < rs.recordCount(); ++i, rs.moveNext()) {
        positions.push_back({rs.value(4), rs.value(0), read.size()});
        read.push_back({int(rs.integer("bh")), rs.takeText("mz"), rs.takeText("js"),
                        rs.takeText("xc")});
    }
    rs.close();
    std::stable_sort(positions.begin(), positions.end(),
                     [](const Position& a, const Position& b) {
                         const int bySdh = db::compareValues(a.sdh, b.sdh);
                         return bySdh != 0 ? bySdh < 0 : db::compareValues(a.bh, b.bh) < 0;
                     });
    entries->clear();
    entries->reserve(read.size());
    for (const Position& p : positions)
        entries->push_back(std::move(read[p.read]));
    return true;
}

std::string biographyFileName(BiographyLayout layout, const std::string& volumeTable)
{
    return store::safeFileName(volumeTable + layoutParameters(layout).fileSuffix + ".xls");
}

namespace
{

// Progress reported from the thread that builds the workbook, shown by the
// window thread when it next gets round to it: the last maximum and value.
class RelayedProgress
{
  public:
    void start(int maximum)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_run;
        m_maximum = maximum;
        m_value = 0;
    }

    void advance(int value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_value = value;
    }

    // On the window thread: passes on what changed since the last call.
    void deliver(const BiographyProgress& to)
    {
        int run, maximum, value;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            run = m_run;
            maximum = m_maximum;
            value = m_value;
        }
        if (run != m_shownRun) {
            m_shownRun = run;
            m_shownValue = 0;
            if (to.start)
                to.start(maximum);
        }
        if (value != m_shownValue) {
            m_shownValue = value;
            if (to.advance)
                to.advance(value);
        }
    }

  private:
    std::mutex m_mutex;
    int m_run = 0, m_maximum = 0, m_value = 0;
    int m_shownRun = 0, m_shownValue = 0; // window thread only
};

// Reads a volume, lays out its pages and writes them into a new workbook;
// the entries go once the pages hold their texts. False with the reason
// when the volume cannot be read.
bool buildBiographyWorkbook(db::Connection& conn, const BiographyRequest& request,
                            RelayedProgress& progress, std::string* error)
{
    std::vector<BiographyEntry> entries;
    std::string description;
    if (!readBiographyVolume(conn, request.volumeTable, &entries, &description, error))
        return false;
    progress.start(int(entries.size()));
    auto pages = buildBiographyPages(
        request.layout, entries, request.filterPunctuation, [&](const BiographyEntry& entry) {
            return store::photoFileName(request.genealogyId, request.volumeTable, entry.bh,
                                        entry.mz)
                .string();
        });
    progress.advance(int(entries.size()));
    // The pages hold their own texts: the sheet reuses the memory the
    // volume's rows took instead of growing the heap past it.
    std::vector<BiographyEntry>().swap(entries);

    sheets::openFitToWidthSession();
    progress.start(int(pages.size()));
    const BiographySheetTexts texts{request.genealogyName, request.hallName, request.volumeTable,
                                    description,           request.font,     request.bodyFontSize,
                                    request.traditional};
    // The bar stays full while the workbook is saved.
    writeBiographySheet(request.layout, pages, texts, [&](int page) { progress.advance(page); });
    // The sheet holds all it prints: the pages go before the save and the
    // preview, and with them the memory they took.
    std::vector<BiographyPage>().swap(pages);
    return true;
}

} // namespace

bool exportBiography(db::Connection& conn, const BiographyRequest& request,
                     const BiographyProgress& progress)
{
    // Read, laid out and written off the window thread, which keeps the
    // window painted and the bar moving; the save then runs where the build
    // ran and writes the file into the memory the build let go. The volume
    // is read there through a connection of its own, as the window thread
    // may read through `conn` meanwhile; with a transaction open on `conn`,
    // whose changes only it sees, through `conn` on the window thread.
    db::Connection own;
    const bool readApart = !conn.inTransaction() && own.open(conn.path());
    db::Connection& reader = readApart ? own : conn;
    RelayedProgress relayed;
    std::string error;
    bool built = false;
    auto build = [&] { built = buildBiographyWorkbook(reader, request, relayed, &error); };
    if (readApart)
        ui::runKeepingPainted(build, [&] { relayed.deliver(progress); });
    else
        build();
    relayed.deliver(progress);
    if (!built) {
        ui::dialogs().messageBox(ui::qs("读取传记卷“" + request.volumeTable + "”失败：" + error),
                                 ui::IconStop, QStringLiteral("提示"));
        return false;
    }
    own.close();
    const sheets::OutputFile file{layoutParameters(request.layout).folder,
                                  biographyFileName(request.layout, request.volumeTable), true};
    return finishOutput(request.genealogyId, file);
}

} // namespace biographies
