// The main window on a 100,000-member genealogy, with the output windows
// registered as the program registers them: opening it (indexes added to
// the file, volume tree filled), choosing the first volume, selecting its
// largest directory (which draws that directory's chart on the canvas) and
// expanding everything under it with the tree's "*" key.
// Goals: the selection, painted, under 0.5 s; the expansion under one second;
// judged on the median of five processes (ZONGPU_BENCH_ROUNDS sets how
// many), with the middle half as its spread ("too noisy to judge" when the
// spread covers the goal).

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

// What one process measures of the window.
struct Figures {
    double open = 0, volume = 0, first = 0, select = 0, expand = 0, firstCpu = 0, selectCpu = 0;
    double firstFaults = 0;
    long long members = 0, loaded = 0;
    int shapes = 0;
};

// Opens the main window on the genealogy and measures it; false when the
// first volume has no directory.
bool measureWindow(int argc, char** argv, const fixture::GenealogyOptions& options, Figures* f)
{
    QApplication app(argc, argv);
    charts::registerChartWindows();
    tables::registerTableWindows();
    biographies::registerBiographyWindows();
    calendar_window::registerCalendarWindows();

    store::resetProgramState();
    store::programState().genealogyId = options.genealogyId;
    auto start = std::chrono::steady_clock::now();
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
        return false;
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
    f->open = open;
    f->volume = volume;
    f->first = first;
    f->select = select;
    f->expand = expand;
    f->firstCpu = firstCpu;
    f->selectCpu = selectCpu;
    f->firstFaults = double(firstFaults);
    f->members = members;
    f->loaded = loaded;
    f->shapes = shapes;
    return true;
}

// The window measured in a process of its own, which has done nothing else,
// as the program's; false when it failed.
bool measureInAProcess(int argc, char** argv, const fixture::GenealogyOptions& options, Figures* f)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        Figures measured;
        const bool ok = measureWindow(argc, argv, options, &measured);
        const bool sent = ok && write(fds[1], &measured, sizeof measured) == sizeof measured;
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    const bool read = child > 0 && ::read(fds[0], f, sizeof *f) == sizeof *f;
    close(fds[0]);
    int status = 0;
    return read && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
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

    // Processes each opening the window afresh: a figure is judged on their
    // median with the middle half of them as its spread.
    const int processes = bench::judgedRuns();
    std::vector<Figures> runs;
    for (int i = 0; i < processes; ++i) {
        Figures f;
        if (!measureInAProcess(argc, argv, options, &f))
            return 1;
        runs.push_back(f);
    }
    auto spread = [&](double Figures::*field) {
        std::vector<double> v;
        for (const Figures& f : runs)
            v.push_back(f.*field);
        return bench::spreadOf(v);
    };
    auto judged = [](const bench::Spread& s, const char* goal, double seconds) {
        return bench::shownSpread(s, "%.3f") + " s (goal < " + goal +
               " s: " + bench::verdictOf(s, seconds) + ")";
    };
    const Figures& last = runs.back();
    const long long members = last.members;
    const int shapes = last.shapes;
    const long long loaded = last.loaded;
    const bench::Spread first = spread(&Figures::first), select = spread(&Figures::select),
                        expand = spread(&Figures::expand);
    std::printf("open the main window: %s s; choose volume 1: %s s (wall; no goal; median "
                "[middle half] of %d processes)\n",
                bench::shownSpread(spread(&Figures::open), "%.3f").c_str(),
                bench::shownSpread(spread(&Figures::volume), "%.4f").c_str(), processes);
    std::printf("select the largest directory (%lld members, %d canvas shapes), wall time: first "
                "%s, then %s%s\n",
                members, shapes, judged(first, "0.5", 0.5).c_str(),
                judged(select, "0.5", 0.5).c_str(), shapes > members ? "" : " CHART NOT DRAWN");
    std::printf("  processor time of the process for the same: first %s s, then %s s (it too "
                "rises with the machine's load: shared cores, caches and memory bandwidth); the "
                "first took %s page faults (fresh memory)\n",
                bench::shownSpread(spread(&Figures::firstCpu), "%.3f").c_str(),
                bench::shownSpread(spread(&Figures::selectCpu), "%.3f").c_str(),
                bench::shownSpread(spread(&Figures::firstFaults), "%.0f").c_str());
    std::printf("expand all under the largest directory (%lld members, %lld tree items), wall "
                "time: %s%s\n",
                members, loaded, judged(expand, "1", 1.0).c_str(),
                loaded == members ? "" : " ITEMS MISSING");
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("  the machine's load average at the end: %.1f over 1 min (%ld processors)\n",
                    load[0], sysconf(_SC_NPROCESSORS_ONLN));
    return loaded == members && shapes > members ? 0 : 1;
}
