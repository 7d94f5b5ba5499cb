#pragma once

namespace charts
{

// The ancestor line of the main window's selected row (selectedBh of
// currentVolume): written, saved as selectedName + "_寻根问祖图" in the
// folder "寻根问祖图" and shown. With nothing selected it says so and writes
// nothing.
void exportAncestorLine();

} // namespace charts
