#include "PrintedOutputs.h"

#include "biographies/BiographyExport.h"
#include "biographies/BiographySheet.h"
#include "charts/HangingLineChart.h"
#include "charts/MelonVineChart.h"
#include "charts/OutlineCharts.h"
#include "platform/db/Connection.h"
#include "sheets/DirectoryWalk.h"
#include "sheets/ExcelSession.h"
#include "sheets/OutputSession.h"
#include "sheets/SheetHelpers.h"
#include "store/Folders.h"
#include "store/ProgramState.h"
#include "tables/FiveGenEngine.h"
#include "tables/FiveGenHorizontalSheet.h"
#include "tables/FiveGenVerticalSheet.h"
#include "tables/ModernCollection.h"
#include "tables/ModernSheets.h"

namespace printedoutputs
{

namespace
{

tables::SheetTexts tableTexts()
{
    return {kFont, kName, kHall, kLineage, false};
}

charts::ChartOptions chartOptions(db::Connection& conn)
{
    charts::ChartOptions o;
    o.connection = &conn;
    o.outputVolume = kLineage;
    o.directories = sheets::directoryEntries(conn, kLineage);
    o.genealogyName = kName;
    o.hallName = kHall;
    o.fontName = kFont;
    return o;
}

} // namespace

// Builds one output into the session's workbook as its window does.
bool build(const std::string& kind, const BuildOptions& extra)
{
    store::programState().genealogyId = kId;
    store::programState().textMode = store::Simplified;
    db::Connection conn;
    if (!conn.open(store::databasePath(kId).string()))
        return false;
    if (kind == "hanging-vertical")
        return charts::exportHangingLineVertical(chartOptions(conn)).has_value();
    if (kind == "hanging-horizontal")
        return charts::exportHangingLineHorizontal(chartOptions(conn)).has_value();
    if (kind == "full-vertical-line")
        return charts::exportFullVerticalLineChart(chartOptions(conn)).has_value();
    if (kind == "melon-vine")
        return charts::exportMelonVineChart(chartOptions(conn)).has_value();

    tables::TableProgress progress;
    const auto roots = sheets::directoryEntries(conn, kLineage);
    if (kind.starts_with("fivegen-")) {
        sheets::openFitToWidthSession();
        tables::FiveGenOptions options;
        options.volumeTable = kLineage;
        options.roots = roots;
        options.addRelation = extra.addRelation;
        if (kind.ends_with("-generation"))
            options.order = tables::TableOrder::ByGeneration;
        if (kind.starts_with("fivegen-vertical")) {
            tables::FiveGenVerticalSheet sheet(tableTexts(), 16.5, options.order, progress);
            tables::layOutFiveGenerationTables(conn, options, sheet, progress);
        } else {
            sheets::setPageMargins(50, 50, 50, 41);
            tables::setFiveGenHorizontalColumnWidths();
            tables::FiveGenHorizontalSheet sheet(tableTexts(), options.order, progress);
            tables::layOutFiveGenerationTables(conn, options, sheet, progress);
        }
        return true;
    }
    if (kind.starts_with("modern-")) {
        sheets::openFitToWidthSession();
        sheets::setPageMargins(50, 50, 50, 41);
        tables::ModernOptions options;
        options.volumeTable = kLineage;
        options.roots = roots;
        if (kind == "modern-vertical") {
            tables::setModernVerticalColumnWidths();
            tables::ModernVerticalSheet sheet(tableTexts(), progress);
            tables::runModernTables(conn, options, sheet, progress);
        } else {
            tables::setModernHorizontalColumnWidths();
            tables::ModernHorizontalSheet sheet(tableTexts(), progress);
            tables::runModernTables(conn, options, sheet, progress);
        }
        return true;
    }
    using biographies::BiographyLayout;
    const BiographyLayout layout = kind == "biography-rows"    ? BiographyLayout::Rows
                                   : kind == "biography-range" ? BiographyLayout::Horizontal
                                                               : BiographyLayout::Vertical;
    std::vector<biographies::BiographyEntry> entries;
    std::string description, error;
    if (!biographies::readBiographyVolume(conn, kBiographies, &entries, &description, &error))
        return false;
    const auto pages = biographies::buildBiographyPages(
        layout, entries, false,
        [&extra](const biographies::BiographyEntry&) { return extra.photo; });
    const double size = layout == BiographyLayout::Rows ? 16.5 : 17; // 华文中宋's defaults
    sheets::openFitToWidthSession();
    biographies::writeBiographySheet(layout, pages,
                                     {kName, kHall, kBiographies, description, kFont, size, false});
    return true;
}

} // namespace printedoutputs
