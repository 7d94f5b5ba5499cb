#pragma once

#include "sheets/DirectoryWalk.h"

#include <cstdint>
#include <string>
#include <vector>

namespace db
{
class Connection;
}

namespace charts
{

// Shape kinds of the design canvas.
enum ChartShapeKind { TextBoxShape = 30, HorizontalLineShape = 79, VerticalLineShape = 85 };

// What a shape of the five-generation chart shows.
enum class ChartShapeRole { MemberBox, RelationBox, Stub, Bar, Drop, GenerationLabel, Title };

// One shape of the chart in canvas units (y grows downwards). Texts break
// lines with CR LF.
struct ChartShape {
    int kind = TextBoxShape;
    ChartShapeRole role = ChartShapeRole::MemberBox;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::string text;
};

// Colours 0x00BBGGRR.
constexpr std::uint32_t kChartLineColour = 0x800000;  // navy
constexpr std::uint32_t kChartBoxColour = 0xFFA8FF;   // light pink
constexpr std::uint32_t kChartLabelColour = 0xC0C0C0; // silver

// Text of a member box: the first two characters of the name, one above the
// other with an empty line between.
std::string memberBoxText(const std::string& name);

// Text of a relation box: the first four characters, one per line.
std::string relationBoxText(const std::string& fz);

// The chart of five generations below the first level `firstLevel` (rows in
// the order given), children read through `children`: member boxes, relation
// boxes of the first level, lines joining parents and children, then the five
// generation labels and the title, in the order they are drawn. Leaves stand
// 100 apart from x 100; a parent stands over its only child or midway between
// its first and last child. In traditional mode names and title are converted,
// relation texts are not. Without members the chart is the title alone.
// `members`, when known, is how many rows the walk can meet, so that the
// shapes are laid out in room made once.
std::vector<ChartShape> layoutFiveGenerationChart(const std::vector<store::VolumeRow>& firstLevel,
                                                  const sheets::ChildrenFunction& children,
                                                  const std::string& title, bool traditional,
                                                  std::size_t members = 0);

// The chart of directory row `directoryBh` of a volume table.
std::vector<ChartShape> fiveGenerationChartShapes(db::Connection& conn, const std::string& table,
                                                  int directoryBh, const std::string& title,
                                                  bool traditional);

} // namespace charts
