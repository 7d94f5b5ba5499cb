#include "charts/ChartRegistration.h"

namespace charts
{

void registerChartWindows() {}

} // namespace charts
