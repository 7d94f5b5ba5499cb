#include "biographies/StatisticsSheet.h"

#include "biographies/FinishOutput.h"
#include "biographies/VolumeQuery.h"
#include "platform/db/Recordset.h"
#include "platform/text/ByteText.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Utf8.h"
#include "sheets/OutputSession.h"
#include "sheets/SheetHelpers.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"

#include <cmath>
#include <map>

namespace biographies
{

namespace
{

constexpr double kTitleSize = 15;

void count(MemberCounts& counts, const std::string& fz, const std::string& zf)
{
    ++counts.total;
    if (text::rightBytes(fz, 2) == "女")
        ++counts.female;
    if (zf == "0")
        ++counts.dead;
}

void writeCell(const std::string& cell, const std::string& value, const std::string& font)
{
    sheets::writeRange({.range = cell, .value = value, .fontName = font, .fontSize = 12});
}

void writeCountsRow(int row, const std::string& label, const MemberCounts& c,
                    const std::string& font)
{
    writeCell(sheets::cell('C', row), label, font);
    const int values[] = {c.total, c.male(), c.female, c.living(), c.dead};
    for (int i = 0; i < 5; ++i)
        writeCell(sheets::cell(char('D' + i), row), std::to_string(values[i]), font);
}

} // namespace

bool countVolumeMembers(db::Connection& conn, const std::string& table, VolumeStatistics* out,
                        std::string* error)
{
    db::Recordset rs;
    rs.bind(conn);
    // A row without a true father (entered in the grid) counts under its parent.
    if (!openVolumeQuery(rs, "fz,zf,sdh", table, "where coalesce(zfbh,fbh)>0", error))
        return false;
    *out = {};
    std::map<int, MemberCounts> byGeneration;
    for (int i = 0; i < rs.recordCount(); ++i, rs.moveNext()) {
        const std::string fz = rs.text("fz");
        const std::string zf = rs.text("zf");
        count(out->volume, fz, zf);
        // A member without generation number counts for the volume only.
        if (!rs.isNull("sdh"))
            count(byGeneration[int(rs.integer("sdh"))], fz, zf);
    }
    if (byGeneration.empty())
        return true;
    const int first = byGeneration.begin()->first;
    const int last = byGeneration.rbegin()->first;
    for (int g = first; g <= last; ++g) {
        const auto it = byGeneration.find(g);
        out->generations.push_back({g, it == byGeneration.end() ? MemberCounts{} : it->second});
    }
    return true;
}

void writeStatisticsSheet(const VolumeStatistics& statistics, const std::string& genealogyId,
                          const std::string& table, const std::string& font)
{
    sheets::setPageMargins(50, 50, 50, 41);
    sheets::setColumnWidth("A1", 4.36);
    sheets::setColumnWidth("B1", 3.0);
    sheets::writeRange({.range = "C1:I1",
                        .merge = 1,
                        .value = genealogyId + "[" + table + "]_数据统计表",
                        .fontName = font,
                        .fontSize = kTitleSize});
    // Excel lets a row of unset height grow to its largest font; the sheet
    // keeps such rows at the default height, so the title row is given the
    // height of one title line (14.25 pt a 12-pt line) in whole pixels.
    sheets::setRowHeight("A1", std::ceil(kTitleSize * 14.25 / 12 / 0.75) * 0.75);
    const char* headings[] = {"统计项目", "总　　数", "男丁人数",
                              "女性人数", "在世人数", "已故人数"};
    for (int i = 0; i < 6; ++i)
        writeCell(sheets::cell(char('C' + i), 3), headings[i], font);
    writeCountsRow(4, "族人总数", statistics.volume, font);
    int row = 5;
    for (const GenerationCounts& g : statistics.generations)
        writeCountsRow(row++, "第" + std::to_string(g.generation) + "世", g.counts, font);
}

bool exportStatistics(db::Connection& conn, const std::string& genealogyId,
                      const std::string& table, const std::string& font)
{
    VolumeStatistics statistics;
    std::string error;
    if (!countVolumeMembers(conn, table, &statistics, &error)) {
        ui::dialogs().messageBox(ui::qs("统计卷“" + table + "”失败：" + error), ui::IconStop,
                                 QStringLiteral("提示"));
        return false;
    }
    sheets::openFitToWidthSession();
    writeStatisticsSheet(statistics, store::readStartSettings().genealogyId, table, font);
    const sheets::OutputFile file{"数据统计", store::safeFileName(table + "统计.xls"), true};
    return finishOutput(genealogyId, file);
}

} // namespace biographies
