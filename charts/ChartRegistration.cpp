#include "charts/ChartRegistration.h"

#include "charts/AncestorLineCommand.h"
#include "charts/CanvasChart.h"
#include "editor/WindowNames.h"
#include "platform/ui/WindowRegistry.h"

namespace charts
{

void registerChartWindows()
{
    namespace names = editor::names;
    ui::registerWindow(names::drawFiveGenerationChart(), drawFiveGenerationChart);
    ui::registerWindow(names::exportAncestorLine(), exportAncestorLine);
}

} // namespace charts
