// Import of a sheet as large as a volume holds (30,000 rows): the whole
// import (read, check, store in one transaction) against the time the
// spreadsheet parser alone needs. A workbook the reader refuses is said as
// such and fails the run.

#include "bench/BenchSupport.h"
#include "editor/VolumeImport.h"
#include "platform/db/Connection.h"
#include "platform/db/Schema.h"
#include "platform/office/WorkbookReader.h"
#include "platform/office/XlsxWriter.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace
{

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void writeSheet(const std::string& path, int rows)
{
    office::Workbook book;
    office::Sheet& sheet = *book.sheet(1);
    const char* heading[] = {"bh", "mz", "fbh", "zfbh", "sdh", "zhn", "ph",
                             "fz", "js", "zf",  "li",   "zz",  "xc"};
    // Row 1 holds the thirteen column names, one cell each; the range's start and end are the same
    // cell.
    for (int c = 0; c < 13; ++c)
        sheet.setValue({1, c + 1, 1, c + 1}, heading[c]);
    // Data rows run from 2 to rows + 1, so bh runs from 1 to rows.
    for (int r = 2; r <= rows + 1; ++r) {
        const int bh = r - 1;
        // fbh and zfbh are bh / 4, so up to four rows share one parent (bh 1 to 3 get 0); sdh
        // cycles through 20 to 24.
        const std::string cells[] = {std::to_string(bh),
                                     "德华",
                                     std::to_string(bh / 4),
                                     std::to_string(bh / 4),
                                     std::to_string(20 + bh % 5),
                                     "子",
                                     "1",
                                     "正林长子",
                                     "生于19491001，卒于19871230。一生勤俭，乐善好施。",
                                     "1",
                                     "13800000000",
                                     "湖南长沙",
                                     "0"};
        for (int c = 0; c < 13; ++c)
            sheet.setValue({r, c + 1, r, c + 1}, cells[c]);
    }
    std::string error;
    if (!office::saveXlsx(book, path, &error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.c_str());
        // Without the sheet nothing can be measured, so the program ends here.
        std::exit(1);
    }
}

// Reads `path`; a refused workbook is said as such and gives null.
std::unique_ptr<office::Workbook> readOrSay(const std::string& path)
{
    std::string error;
    auto book = office::readWorkbook(path, &error);
    if (!book)
        std::printf("  the reader refused the workbook: %s\n", error.c_str());
    return book;
}

// Imports a sheet of `rows` rows into a new volume; false when the reader
// refuses the workbook or the rows are not stored.
bool run(const fs::path& folder, int rows)
{
    const std::string path = (folder / ("sheet" + std::to_string(rows) + ".xlsx")).string();
    writeSheet(path, rows);

    // This first read times the parser alone; its workbook is dropped at once.
    auto start = std::chrono::steady_clock::now();
    double cpu = bench::cpuSeconds();
    if (!readOrSay(path))
        return false;
    const double parse = seconds(start);
    const double parseCpu = bench::cpuSeconds() - cpu;

    start = std::chrono::steady_clock::now();
    cpu = bench::cpuSeconds();
    // The whole import reads the file again, so parsing is counted in both figures.
    const auto book = readOrSay(path);
    if (!book)
        return false;
    const editor::ImportCheck check = editor::checkImportSheet(editor::sheetCells(*book->sheet(1)));
    // The row count in the id gives runs of different sizes their own database.
    const std::string id = "测试某氏宗谱某某堂" + std::to_string(rows);
    store::createGenealogyDatabase(id);
    db::Connection conn;
    conn.open(store::databasePath(id).string());
    conn.execute(db::volumeTableCreateSql("卷零一"));
    // checked covers reading, checking and creating the database and the volume table.
    const double checked = seconds(start);
    const auto result = editor::replaceVolumeRows(conn, "卷零一", check.rows);
    const double whole = seconds(start);
    const double wholeCpu = bench::cpuSeconds() - cpu;
    // The store time is whole minus checked.
    std::printf("%d rows: parse alone %.3f s (processor %.3f s); whole import: read and check "
                "%.3f s, store %zu rows %.3f s%s, in all %.3f s (processor %.3f s); "
                "processor time whole/parse %.2f (no goal: for reference)\n",
                rows, parse, parseCpu, checked, check.rows.size(), whole - checked,
                result.ok ? "" : " (the store FAILED)", whole, wholeCpu,
                wholeCpu / std::max(parseCpu, 1e-9));
    // Success also needs every row through the check: 29,999 checked rows out of 30,000 fails the
    // run.
    return result.ok && check.rows.size() == std::size_t(rows);
}

} // namespace

int main()
{
    const fs::path folder = fs::temp_directory_path() / "zongpu-bench-import";
    // Removes anything left by an earlier run before starting.
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Set before any store call so the database is made under this folder.
    setenv("ZONGPU_HOME", folder.c_str(), 1);
    const bool ok = run(folder, 30000); // the most one volume holds
    fs::remove_all(folder);
    if (!ok)
        std::printf("the import of 30000 rows FAILED\n");
    return ok ? 0 : 1;
}
