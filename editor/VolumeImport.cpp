#include "editor/VolumeImport.h"

#include "platform/db/Transaction.h"
#include "platform/text/ByteText.h"
#include "platform/text/ChineseScript.h"
#include "sheets/TextHelpers.h"

#include <algorithm>
#include <set>

namespace editor {

namespace {

constexpr int kColumns = 13;

// Character limits of the text columns, by 0-based column; 0 = unlimited.
constexpr int kTextLimit[kColumns] = {0, 50, 0, 0, 0, 2, 2, 8, 0, 1, 50, 50, 1};
const char* const kColumnNames[kColumns] = {"编号", "名字", "父编号", "真父编号", "世代号",
                                            "关系", "排行", "父名", "生平", "在否",
                                            "联系方式", "住址", "显示照片"};

bool isNumberColumn(int c)
{
    return c == 0 || c == 2 || c == 3 || c == 4;
}

// A whole number as a number format may show it ("1.00", "1,024") in
// plain digits; other texts as they are.
std::string plainWholeNumber(const std::string& text)
{
    std::string digits;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        digits += text[i++];
    std::size_t run = 0;
    bool grouped = false;
    for (; i < text.size() && text[i] != '.'; ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            digits += text[i];
            ++run;
        } else if (text[i] == ',' && run >= 1 && run <= 3 && (!grouped || run == 3)) {
            grouped = true;
            run = 0;
        } else {
            return text;
        }
    }
    if (grouped && run != 3)
        return text;
    if (i < text.size()) { // a fraction of zeros only
        if (i + 1 == text.size())
            return text;
        for (std::size_t k = i + 1; k < text.size(); ++k)
            if (text[k] != '0')
                return text;
    } else if (!grouped) {
        return text;
    }
    return digits;
}

// Characters of a UTF-8 text: every byte but continuation bytes starts one.
std::size_t characterCount(const std::string& s)
{
    std::size_t n = 0;
    for (const char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// Checks one sheet row and, when it is sound, adds it to out.rows; its texts
// (simplified, in sheet order of the text columns) start at simplified[nextText].
void checkRow(const std::vector<std::string>& row, std::vector<std::string>& simplified,
              std::size_t& nextText, int sheetRow, std::set<int>& numbers, ImportCheck& out)
{
    std::string t[kColumns];
    for (int c = 0; c < kColumns; ++c)
        t[c] = isNumberColumn(c) ? (std::size_t(c) < row.size() ? row[std::size_t(c)]
                                                                     : std::string())
                                 : std::move(simplified[nextText++]);
    bool rowOk = true;
    int n[kColumns] = {};
    for (int c = 0; c < kColumns; ++c) {
        if (isNumberColumn(c)) {
            const auto v = store::parseSmallInt(plainWholeNumber(t[c]));
            if (!v) {
                out.problems.push_back({sheetRow, std::string(kColumnNames[c]) + "不是有效的整数"});
                rowOk = false;
            } else {
                n[c] = *v;
            }
            continue;
        }
        if (c == 8)
            t[c] = sheets::convertDateWords(t[c]);
        if (kTextLimit[c] > 0 && characterCount(t[c]) > std::size_t(kTextLimit[c])) {
            out.problems.push_back({sheetRow, std::string(kColumnNames[c]) + "超过"
                                                  + std::to_string(kTextLimit[c]) + "个字"});
            rowOk = false;
        }
    }
    if (rowOk && !numbers.insert(n[0]).second) {
        out.problems.push_back({sheetRow, "编号" + std::to_string(n[0]) + "重复"});
        rowOk = false;
    }
    if (!rowOk)
        return;
    store::VolumeRow stored;
    stored.bh = n[0];
    stored.mz = std::move(t[1]);
    stored.fbh = n[2];
    stored.zfbh = n[3];
    stored.sdh = n[4];
    stored.zhn = std::move(t[5]);
    stored.ph = std::move(t[6]);
    stored.fz = std::move(t[7]);
    stored.js = std::move(t[8]);
    stored.zf = std::move(t[9]);
    stored.li = std::move(t[10]);
    stored.zz = std::move(t[11]);
    stored.xc = std::move(t[12]);
    out.rows.push_back(std::move(stored));
}

} // namespace

SheetCells sheetCells(const office::Sheet& sheet, std::vector<int>* rowNumbers)
{
    SheetCells cells;
    std::vector<int> numbers;
    const auto used = sheet.usedRange();
    if (used) {
        const std::size_t width = std::size_t(std::min(used->lastColumn, kColumns));
        cells.emplace_back(width);
        numbers.push_back(1);
        // Cells in row order; a row is taken when one of columns A .. M holds text.
        sheet.grid().forEachInOrder([&](std::uint64_t key, const office::Sheet::Entry& entry) {
            const int row = office::keyRow(key);
            const int column = office::keyColumn(key);
            if (entry.text == 0 || column > kColumns)
                return;
            if (numbers.back() != row) {
                cells.emplace_back(width);
                numbers.push_back(row);
            }
            cells.back()[std::size_t(column - 1)] = sheet.textAt(entry.text);
        });
    }
    if (rowNumbers)
        *rowNumbers = std::move(numbers);
    return cells;
}

ImportCheck checkImportSheet(SheetCells cells, const std::vector<int>& rowNumbers)
{
    ImportCheck out;
    std::size_t widest = 0;
    for (const auto& row : cells)
        widest = std::max(widest, row.size());
    if (widest < std::size_t(kColumns)) {
        out.problems.push_back({1, "表中少于13列（应为编号至显示照片共13列）"});
        return out;
    }
    std::set<int> numbers;
    // Rows go through the converter a batch at a time (one call each, which
    // spreads over threads), and each row's cells are freed once it is
    // built: a whole volume is never held three times over.
    constexpr std::size_t kBatchRows = 1024;
    std::vector<std::string> texts;
    for (std::size_t first = 1; first < cells.size(); first += kBatchRows) {
        const std::size_t last = std::min(cells.size(), first + kBatchRows);
        texts.clear();
        for (std::size_t r = first; r < last; ++r)
            for (int c = 0; c < kColumns; ++c)
                if (!isNumberColumn(c))
                    texts.push_back(std::size_t(c) < cells[r].size()
                                        ? std::move(cells[r][std::size_t(c)])
                                        : std::string());
        std::vector<std::string> simplified = text::convertToSimplified(texts);
        texts.clear();
        std::size_t nextText = 0;
        for (std::size_t r = first; r < last; ++r) {
            checkRow(cells[r], simplified, nextText,
                     r < rowNumbers.size() ? rowNumbers[r] : int(r) + 1, numbers, out);
            std::vector<std::string>().swap(cells[r]);
        }
    }
    return out;
}

store::EditResult replaceVolumeRows(db::Connection& conn, const std::string& table,
                             const std::vector<store::VolumeRow>& rows,
                             const std::function<void(int)>& progress)
{
    const auto id = store::volumeIdentifier(table);
    if (!id)
        return store::EditResult::failure("卷名无效");
    db::Transaction tx(conn);
    if (!tx.ok() || !conn.execute("DELETE FROM " + *id))
        return store::EditResult::failure(conn.lastError());
    const std::string insert = "INSERT INTO " + *id
                               + " (bh,mz,fbh,zfbh,sdh,zhn,ph,fz,js,zf,li,zz,xc)"
                                 " values (?,?,?,?,?,?,?,?,?,?,?,?,?)";
    int done = 0;
    for (const store::VolumeRow& r : rows) {
        auto num = [](int v) { return db::Value(static_cast<long long>(v)); };
        if (!conn.execute(insert, {num(r.bh), db::Value(r.mz), num(r.fbh), num(r.zfbh), num(r.sdh),
                                   db::Value(r.zhn), db::Value(r.ph), db::Value(r.fz),
                                   db::Value(r.js), db::Value(r.zf), db::Value(r.li),
                                   db::Value(r.zz), db::Value(r.xc)}))
            return store::EditResult::failure("第" + std::to_string(done + 2) + "行：" + conn.lastError());
        ++done;
        if (progress && (done % 256 == 0 || done == int(rows.size())))
            progress(done);
    }
    if (!tx.commit())
        return store::EditResult::failure(conn.lastError());
    return store::EditResult::success();
}

} // namespace editor
