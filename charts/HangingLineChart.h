#pragma once

#include "charts/ChartOptions.h"
#include "charts/ChartTree.h"

#include <optional>
#include <vector>

namespace charts
{

enum class HangingLineLayout { Vertical, Horizontal };

// Leaves one page holds.
inline constexpr int kLeavesPerPage = 34;

// The members of one chart page: for each member its index in the tree and
// the number of its children on this page, in walk order (post-order
// leaving visits are derived from it).
struct PageMember {
    int node = 0;
    int level = 1;
    bool arriving = true;
    int childCount = 0; // children drawn on this page (leaving visits)
};

// The pages a directory's tree needs: leaves in chunks of kLeavesPerPage,
// each page holding the members whose leaves fall in its chunk (ancestors
// of branches split between pages appear on each). One empty page for a
// tree without members.
std::vector<std::vector<PageMember>> splitChartPages(const ChartTree& tree, int leavesPerPage);

// Writes the hanging-line chart of every listed directory into a new
// workbook of the session: each directory on its own pages with header,
// generation labels and double frame.
std::optional<sheets::OutputFile> exportHangingLineChart(const ChartOptions& options,
                                                         HangingLineLayout layout);

inline std::optional<sheets::OutputFile> exportHangingLineVertical(const ChartOptions& options)
{
    return exportHangingLineChart(options, HangingLineLayout::Vertical);
}

inline std::optional<sheets::OutputFile> exportHangingLineHorizontal(const ChartOptions& options)
{
    return exportHangingLineChart(options, HangingLineLayout::Horizontal);
}

} // namespace charts
