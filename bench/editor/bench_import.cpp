// Import of a large sheet: the whole import (read, check, store in one
// transaction) against the time the spreadsheet parser alone needs.

#include "editor/VolumeImport.h"
#include "platform/db/Connection.h"
#include "platform/db/Schema.h"
#include "platform/office/WorkbookReader.h"
#include "platform/office/XlsxWriter.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void writeSheet(const std::string& path, int rows)
{
    office::Workbook book;
    office::Sheet& sheet = *book.sheet(1);
    const char* heading[] = {"bh", "mz", "fbh", "zfbh", "sdh", "zhn", "ph",
                             "fz", "js", "zf", "li", "zz", "xc"};
    for (int c = 0; c < 13; ++c)
        sheet.setValue({1, c + 1, 1, c + 1}, heading[c]);
    for (int r = 2; r <= rows + 1; ++r) {
        const int bh = r - 1;
        const std::string cells[] = {std::to_string(bh), "德华", std::to_string(bh / 4),
                                     std::to_string(bh / 4), std::to_string(20 + bh % 5), "子",
                                     "1", "正林长子", "生于19491001，卒于19871230。一生勤俭，乐善好施。",
                                     "1", "13800000000", "湖南长沙", "0"};
        for (int c = 0; c < 13; ++c)
            sheet.setValue({r, c + 1, r, c + 1}, cells[c]);
    }
    std::string error;
    if (!office::saveXlsx(book, path, &error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.c_str());
        std::exit(1);
    }
}

void run(const fs::path& folder, int rows, bool store)
{
    const std::string path = (folder / ("sheet" + std::to_string(rows) + ".xlsx")).string();
    writeSheet(path, rows);

    auto start = std::chrono::steady_clock::now();
    auto parsed = office::readWorkbook(path);
    const double parse = seconds(start);

    start = std::chrono::steady_clock::now();
    auto book = office::readWorkbook(path);
    const editor::ImportCheck check = editor::checkImportSheet(editor::sheetCells(*book->sheet(1)));
    double whole = 0;
    if (store) {
        const std::string id = "测试某氏宗谱某某堂" + std::to_string(rows);
        store::createGenealogyDatabase(id);
        db::Connection conn;
        conn.open(store::databasePath(id).string());
        conn.execute(db::volumeTableCreateSql("卷零一"));
        const double checked = seconds(start);
        const auto result = editor::replaceVolumeRows(conn, "卷零一", check.rows);
        whole = seconds(start);
        std::printf("%d rows: parse %.3f s, whole import (read and check %.3f s, store %zu rows%s "
                    "%.3f s) %.3f s, ratio %.2f\n",
                    rows, parse, checked, check.rows.size(), result.ok ? "" : ", FAILED",
                    whole - checked, whole, whole / parse);
    } else {
        whole = seconds(start);
        std::printf("%d rows: parse %.3f s, read and check (%zu rows accepted, %zu refused: row "
                    "numbers above 32767) %.3f s, ratio %.2f\n",
                    rows, parse, check.rows.size(), check.problems.size(), whole, whole / parse);
    }
}

} // namespace

int main()
{
    const fs::path folder = fs::temp_directory_path() / "zongpu-bench-import";
    fs::remove_all(folder);
    fs::create_directories(folder);
    setenv("ZONGPU_HOME", folder.c_str(), 1);
    run(folder, 30000, true);   // the most one volume holds
    run(folder, 100000, false); // beyond one volume's row numbers
    fs::remove_all(folder);
    return 0;
}
