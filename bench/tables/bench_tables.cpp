// The five-generation vertical table and the modern vertical table of a
// 10,000-member lineage volume, generated from the database and saved,
// against libxlsxwriter playing back the program's own calls (the same
// cells, formats, merged areas and geometry, in the same mode). Every run is
// a process of its own so that peak memory can be compared; the fastest of
// several runs counts.
#include "bench/BenchSupport.h"
#include "bench/SheetDump.h"
#include "sheets/DirectoryWalk.h"
#include "sheets/ExcelSession.h"
#include "sheets/OutputSession.h"
#include "sheets/SheetHelpers.h"
#include "store/Folders.h"
#include "store/ProgramState.h"
#include "support/GenealogyFixture.h"
#include "tables/FiveGenVerticalSheet.h"
#include "tables/ModernSheets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int kMembers = 10000;
constexpr int kDirectories = 20;
constexpr int kRounds = 3;
const std::string kId = "湖南长沙张氏宗谱百忍堂";
const std::string kVolume = "卷零一";

int setup()
{
    fixture::GenealogyOptions options;
    options.members = kMembers;
    options.directoriesPerVolume = kDirectories;
    std::string error;
    if (!fixture::buildGenealogy(options, nullptr, &error)) {
        std::fprintf(stderr, "fixture: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// Builds the table into the session's workbook, as its window does.
void build(const std::string& kind)
{
    db::Connection conn;
    conn.open(store::databasePath(kId).string());
    tables::TableProgress progress;
    tables::SheetTexts texts{"华文中宋", "张氏宗谱", "百忍堂", kVolume, false};
    const auto roots = sheets::directoryEntries(conn, kVolume);
    sheets::openExcelSession();
    if (kind == "fivegen") {
        tables::FiveGenOptions options;
        options.volumeTable = kVolume;
        options.roots = roots;
        tables::FiveGenVerticalSheet sheet(texts, 16.5, options.order, progress);
        tables::layOutFiveGenerationTables(conn, options, sheet, progress);
    } else {
        sheets::setPageMargins(50, 50, 50, 41);
        tables::setModernVerticalColumnWidths();
        tables::ModernOptions options;
        options.volumeTable = kVolume;
        options.roots = roots;
        tables::ModernVerticalSheet sheet(texts, progress);
        tables::runModernTables(conn, options, sheet, progress);
    }
}

std::string outputPath(const char* name)
{
    return bench::xlsxPath(bench::tempFolder(), name);
}

// With a record path, the save's libxlsxwriter calls are recorded there
// for the bare run (such a run is not timed).
int runOurs(const std::string& kind, const char* record)
{
    const double cpuStart = bench::cpuSeconds(); // processor time: the machine is shared
    build(kind);
    const std::string path = outputPath("ours");
    if (!bench::saveSessionRecorded(path, record))
        return 1;
    std::printf("%.3f\n", (bench::cpuSeconds() - cpuStart));
    unlink(path.c_str());
    return 0;
}

// The fastest of kRounds runs, with its peak memory.
bench::Child best(const std::string& self, const std::vector<std::string>& args, double* seconds)
{
    std::vector<bench::Timed> fastest;
    bench::fastestRuns(self, {args}, kRounds, &fastest);
    *seconds = fastest[0].seconds;
    return fastest[0].run;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "setup")
        return setup();
    if (mode == "ours" && argc > 2)
        return runOurs(argv[2], argc > 3 ? argv[3] : nullptr);
    if (mode == "direct" && argc > 2)
        return bench::runBareReplay(argv[2]);

    char home[] = "/tmp/bench-tables-XXXXXX";
    if (!mkdtemp(home))
        return 1;
    setenv("ZONGPU_HOME", home, 1);
    const std::string exe = bench::selfPath();
    int failed = 0;
    if (!bench::runChild(exe, "setup").ok) {
        std::fprintf(stderr, "the genealogy could not be built\n");
        failed = 1;
    }
    std::printf("lineage tables: one volume of %d members in %d directories (processor seconds)\n",
                kMembers, kDirectories);
    for (const std::string kind : {"fivegen", "modern"}) {
        if (failed)
            break;
        const std::string record = std::string(home) + "/" + kind + ".calls";
        if (!bench::runChild(exe, {"ours", kind, record}).ok) {
            std::fprintf(stderr, "the recording run of %s failed\n", kind.c_str());
            failed = 1;
            break;
        }
        double oursSeconds = 0, directSeconds = 0;
        const bench::Child ours = best(exe, {"ours", kind}, &oursSeconds);
        const bench::Child direct = best(exe, {"direct", record}, &directSeconds);
        if (!ours.ok || !direct.ok) {
            std::fprintf(stderr, "a %s run failed\n", kind.c_str());
            failed = 1;
            break;
        }
        std::printf("%s vertical table:\n", kind == "fivegen" ? "five-generation" : "modern");
        bench::BareRun bare;
        bench::readBareRun(direct.output, &bare);
        std::printf("  libxlsxwriter direct        : %7.3f s  peak %7ld KiB  (%s)\n", directSeconds,
                    bare.peakKb, bench::describeBareRun(bare.book).c_str());
        std::printf("  database + layout + save    : %7.3f s  peak %7ld KiB\n", oursSeconds,
                    ours.peakKb);
        const double timeRatio = oursSeconds / directSeconds;
        const double memoryRatio = double(ours.peakKb) / double(bare.peakKb);
        std::printf(
            "  ratio processor time %.2f (goal <= 2: %s), ratio peak memory %.2f (goal <= 2: "
            "%s)\n",
            timeRatio, timeRatio <= 2 ? "met" : "NOT MET", memoryRatio,
            memoryRatio <= 2 ? "met" : "NOT MET");
    }
    std::filesystem::remove_all(home);
    return failed;
}
