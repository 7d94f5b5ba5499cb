#include "charts/ChartRegistration.h"

#include "charts/AncestorLineCommand.h"
#include "charts/CanvasChart.h"
#include "charts/ChartWindow.h"
#include "charts/HangingLineChart.h"
#include "charts/MelonVineChart.h"
#include "charts/OutlineCharts.h"
#include "editor/MainWindow.h"
#include "editor/WindowNames.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WindowRegistry.h"

namespace charts
{

namespace
{

void registerChart(const QString& name, ChartKind kind)
{
    ui::registerWindow(name, [kind] {
        ChartWindow window(kind, editor::MainWindow::current());
        ui::dialogs().execDialog(&window);
    });
}

} // namespace

void registerChartWindows()
{
    namespace names = editor::names;
    setChartGenerator(ChartKind::HangingLineVertical, exportHangingLineVertical);
    setChartGenerator(ChartKind::HangingLineHorizontal, exportHangingLineHorizontal);
    setChartGenerator(ChartKind::MelonVine, exportMelonVineChart);
    setChartGenerator(ChartKind::FullVerticalLine, exportFullVerticalLineChart);
    setChartGenerator(ChartKind::FlourishingBranches, exportFlourishingBranchesChart);
    registerChart(names::hangingLineVerticalWindow(), ChartKind::HangingLineVertical);
    registerChart(names::hangingLineHorizontalWindow(), ChartKind::HangingLineHorizontal);
    registerChart(names::melonVineWindow(), ChartKind::MelonVine);
    registerChart(names::fullVerticalLineWindow(), ChartKind::FullVerticalLine);
    registerChart(names::flourishingBranchesWindow(), ChartKind::FlourishingBranches);
    ui::registerWindow(names::drawFiveGenerationChart(), drawFiveGenerationChart);
    ui::registerWindow(names::exportAncestorLine(), exportAncestorLine);
}

} // namespace charts
