#include "charts/ChartText.h"

#include "platform/db/Recordset.h"
#include "platform/text/ChineseScript.h"
#include "platform/text/FullWidth.h"
#include "sheets/TextHelpers.h"
#include "store/ProgramState.h"
#include "store/VolumeRows.h"

namespace charts
{

std::string inTextMode(const std::string& text)
{
    return store::programState().textMode == store::Traditional ? text::convertToTraditional(text)
                                                                : text;
}

std::string printedDirectoryName(const std::string& text)
{
    const std::string name = sheets::oneLineText(text);
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        if (name[i] == ' ') {
            ++i;
        } else if (name.compare(i, 3, "　") == 0) {
            i += 3;
        } else {
            out += name[i++];
        }
    }
    return text::toFullWidth(out);
}

int volumeRowCount(db::Connection& conn, const std::string& table)
{
    const auto id = store::volumeIdentifier(table);
    if (!id)
        return 0;
    db::Recordset rs;
    rs.bind(conn);
    if (!rs.open("select count(*) from " + *id))
        return 0;
    return int(rs.integer(0));
}

std::string twoDigitGeneration(int sdh)
{
    const std::string digits = std::to_string(sdh);
    return sdh < 10 ? "0" + digits : digits;
}

} // namespace charts
