#include "charts/AncestorLine.h"

#include "charts/GenerationText.h"
#include "platform/db/Recordset.h"
#include "platform/db/Value.h"
#include "platform/text/ByteText.h"
#include "platform/text/FullWidth.h"
#include "sheets/SheetHelpers.h"
#include "store/VolumeRows.h"

#include <algorithm>
#include <optional>
#include <set>

namespace charts
{

namespace
{

struct Step {
    std::string mz;
    std::string sdh;
    int zfbh = 0;
    int fbh = 0;
};

std::optional<Step> readStep(db::Connection& conn, const std::string& id, int bh)
{
    db::Recordset rs;
    rs.bind(conn);
    if (!rs.open("select mz, sdh, coalesce(zfbh, fbh) as zfbh, fbh from " + id + " where bh=?",
                 {store::sqlNumber(bh)}) ||
        rs.recordCount() == 0)
        return std::nullopt;
    return Step{rs.text("mz"), rs.text("sdh"), int(rs.integer("zfbh")), int(rs.integer("fbh"))};
}

int smallestGeneration(db::Connection& conn, const std::string& id)
{
    db::Recordset rs;
    rs.bind(conn);
    if (!rs.open("select min(sdh) from " + id + " where fbh>0"))
        return 0;
    return int(rs.integer(0));
}

} // namespace

std::string ancestorRowText(int count, int step, const std::string& sdh, const std::string& mz)
{
    const int indent = std::clamp(count - step, 0, kAncestorIndentLimit);
    const std::string connector = (step == count && count > 1) ? "◎" : "└";
    return text::toFullWidth(std::string(std::size_t(indent), ' ')) + connector +
           generationText(sdh) + mz;
}

std::vector<std::string> ancestorLineRows(db::Connection& conn, const std::string& table,
                                          int memberBh)
{
    const std::optional<std::string> id = store::volumeIdentifier(table);
    if (!id)
        return {};
    const int smallest = smallestGeneration(conn, *id);
    std::optional<Step> step = readStep(conn, *id, memberBh);
    if (!step || step->fbh == 0)
        return {};
    const long long count = db::leadingInteger(step->sdh) - smallest + 1;
    std::vector<Step> found;
    std::set<int> seen{memberBh};
    while (step && step->fbh != 0 && (long long)found.size() < count) {
        found.push_back(*step);
        if (!seen.insert(step->zfbh).second)
            break;
        step = readStep(conn, *id, step->zfbh);
    }
    const int n = int(found.size());
    std::vector<std::string> rows;
    for (int i = n; i >= 1; --i)
        rows.push_back(ancestorRowText(n, i, found[i - 1].sdh, found[i - 1].mz));
    return rows;
}

void writeAncestorLine(const std::string& title, const std::string& titleFont,
                       const std::vector<std::string>& rows)
{
    sheets::setColumnWidth("A1", 3.36);
    sheets::setColumnWidth("B1", 1);
    sheets::RangeFormat head;
    head.range = "C1";
    head.value = title;
    head.fontName = titleFont;
    head.fontSize = 15;
    head.bold = 1;
    sheets::writeRange(head);
    sheets::setRowHeight("a1", 50);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        sheets::RangeFormat row;
        row.range = sheets::cell('C', i + 3);
        row.value = rows[i];
        row.fontSize = 12;
        sheets::writeRange(row);
    }
}

} // namespace charts
