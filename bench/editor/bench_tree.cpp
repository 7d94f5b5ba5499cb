// The main window on a 100,000-member genealogy, with the output windows
// registered as the program registers them: opening it (indexes added to
// the file, volume tree filled), choosing the first volume, selecting its
// largest directory (which draws that directory's chart on the canvas) and
// expanding everything under it with the tree's "*" key.
// Goals: the selection, painted, under 0.5 s; the expansion under one second.

#include "bench/BenchSupport.h"
#include "biographies/BiographyRegistration.h"
#include "calendar/window/CalendarWindowRegistration.h"
#include "charts/ChartRegistration.h"
#include "editor/MainWindow.h"
#include "platform/canvas/DesignCanvas.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "store/Folders.h"
#include "store/ProgramState.h"
#include "support/GenealogyFixture.h"
#include "tables/TableRegistration.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Minor page faults of the process so far.
long pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Rows below directory bh, at any depth.
long long membersUnder(db::Connection& conn, const std::string& table, int bh)
{
    db::Recordset rs;
    rs.bind(conn);
    rs.open("WITH RECURSIVE sub(bh) AS (SELECT ? UNION ALL SELECT t.bh FROM \"" + table +
                "\" t JOIN sub ON t.fbh = sub.bh) SELECT count(*) - 1 FROM sub",
            {db::Value(static_cast<long long>(bh))});
    return rs.integer(0);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("ZONGPU_HOME", home.path().toUtf8());

    // The genealogy is built by a process of its own, so that the window is
    // measured in a process that has done nothing else, as the program's.
    fixture::GenealogyOptions options;
    options.members = 100000;
    auto start = std::chrono::steady_clock::now();
    std::fflush(stdout);
    const pid_t builder = fork();
    if (builder == 0) {
        fixture::GenealogyFixture built;
        std::string error;
        if (!fixture::buildGenealogy(options, &built, &error)) {
            std::fprintf(stderr, "cannot build the genealogy: %s\n", error.c_str());
            _exit(1);
        }
        std::printf("built %d members in %d lineage volumes: %.3f s\n", built.members,
                    built.lineageVolumes, seconds(start));
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    if (builder < 0 || waitpid(builder, &status, 0) != builder || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return 1;

    QApplication app(argc, argv);
    charts::registerChartWindows();
    tables::registerTableWindows();
    biographies::registerBiographyWindows();
    calendar_window::registerCalendarWindows();

    store::resetProgramState();
    store::programState().genealogyId = options.genealogyId;
    start = std::chrono::steady_clock::now();
    editor::MainWindow window;
    window.show();
    QApplication::processEvents();
    const double open = seconds(start);

    auto* volumes = window.findChild<QTreeWidget*>(QStringLiteral("树型框_谱卷目录"));
    auto* content = window.findChild<QTreeWidget*>(QStringLiteral("树型框_卷内容"));
    volumes->setCurrentItem(volumes->topLevelItem(1));
    start = std::chrono::steady_clock::now();
    volumes->setCurrentItem(volumes->topLevelItem(0)); // fills the content tree
    const double volume = seconds(start);

    db::Connection conn;
    conn.open(store::databasePath(options.genealogyId).string());
    QTreeWidgetItem* largest = nullptr;
    long long members = -1;
    for (int i = 0; i < content->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = content->topLevelItem(i);
        const long long n = membersUnder(conn, store::programState().currentVolume,
                                         item->data(0, Qt::UserRole).toInt());
        if (n > members) {
            members = n;
            largest = item;
        }
    }
    if (!largest) {
        std::fprintf(stderr, "the first volume has no directory\n");
        return 1;
    }
    // The fastest of a few selections, each coming from another directory,
    // as a user clicks from one to the next.
    QTreeWidgetItem* other = content->topLevelItem(content->topLevelItem(0) == largest ? 1 : 0);
    // The first selection pays for the window's first large drawing.
    double first = 0, select = 1e9, firstCpu = 0, selectCpu = 1e9;
    long firstFaults = 0;
    for (int round = 0; round < 4; ++round) {
        if (round > 0) {
            content->setCurrentItem(other);
            QApplication::processEvents();
        }
        start = std::chrono::steady_clock::now();
        const double cpuStart = bench::cpuSeconds();
        const long faultsStart = pageFaults();
        content->setCurrentItem(largest); // draws the directory's chart
        QApplication::processEvents();    // and paints it
        if (round == 0)
            firstFaults = pageFaults() - faultsStart;
        (round == 0 ? first : select) = std::min(select, seconds(start));
        (round == 0 ? firstCpu : selectCpu) = std::min(selectCpu, bench::cpuSeconds() - cpuStart);
    }
    const int shapes = window.designCanvas() ? int(window.designCanvas()->shapeIds().size()) : 0;

    start = std::chrono::steady_clock::now();
    QKeyEvent star(QEvent::KeyPress, Qt::Key_Asterisk, Qt::NoModifier, QStringLiteral("*"));
    QApplication::sendEvent(content, &star);
    const double expand = seconds(start);

    long long loaded = 0;
    std::vector<QTreeWidgetItem*> pending{largest};
    while (!pending.empty()) {
        QTreeWidgetItem* item = pending.back();
        pending.pop_back();
        for (int i = 0; i < item->childCount(); ++i) {
            ++loaded;
            pending.push_back(item->child(i));
        }
    }
    auto verdict = [](bool met) { return met ? "met" : "NOT MET"; };
    std::printf("open the main window: %.3f s; choose volume 1: %.4f s (wall; no goal)\n", open,
                volume);
    std::printf("select the largest directory (%lld members, %d canvas shapes), wall time: first "
                "%.3f s (goal < 0.5 s: %s), then %.3f s (goal < 0.5 s: %s)%s\n",
                members, shapes, first, verdict(first < 0.5), select, verdict(select < 0.5),
                shapes > members ? "" : " CHART NOT DRAWN");
    std::printf("  processor time of this process for the same: first %.3f s, then %.3f s (it "
                "too rises with the machine's load: shared cores, caches and memory bandwidth); "
                "the first took %ld page faults (fresh memory)\n",
                firstCpu, selectCpu, firstFaults);
    std::printf("expand all under the largest directory (%lld members, %lld tree items), wall "
                "time: %.3f s (goal < 1 s: %s)%s\n",
                members, loaded, expand, verdict(expand < 1),
                loaded == members ? "" : " ITEMS MISSING");
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("  the machine's load average at the end: %.1f over 1 min (%ld processors)\n",
                    load[0], sysconf(_SC_NPROCESSORS_ONLN));
    return loaded == members && shapes > members ? 0 : 1;
}
