#include "charts/FiveGenerationLayout.h"

#include "charts/ChartTree.h"
#include "charts/LeafSlots.h"

#include "platform/text/ByteText.h"
#include "platform/text/ChineseScript.h"
#include "sheets/TextHelpers.h"

#include <array>
#include <cmath>

namespace charts
{

namespace
{

constexpr int kLevels = 5;
constexpr int kPitch = 100;
constexpr int kBoxWidth = 48;
constexpr int kBoxHeight = 155;

// Tops of the shapes of each level (index 1 .. 5).
constexpr std::array<int, kLevels + 1> kBoxTop{0, 450, 700, 950, 1200, 1440};
constexpr std::array<int, kLevels + 1> kStubTop{0, 400, 650, 900, 1150, 1400};
constexpr std::array<int, kLevels + 1> kBarTop{0, 145, 645, 895, 1145, 1395};
constexpr std::array<int, kLevels + 1> kDropTop{0, 100, 600, 850, 1100, 1350};

// Two bytes of the text from `start`, a tab taken as a full-width space and
// line breaks left out, as the outputs print names.
std::string cut(const std::string& text, std::size_t start)
{
    return text::midBytes(sheets::oneLineText(text), start, 2);
}

class Layout
{
  public:
    Layout(const sheets::ChildrenFunction& children, bool traditional)
        : m_children(children), m_traditional(traditional)
    {
    }

    void walk(const std::vector<store::VolumeRow>& firstLevel)
    {
        m_groupSize[1] = int(firstLevel.size());
        m_position[1] = 0;
        const sheets::ChildrenFunction children = [this](int parentBh) {
            std::vector<store::VolumeRow> kids = m_children(parentBh);
            const int level = m_level + 1;
            m_groupSize[level] = int(kids.size());
            m_position[level] = 0;
            m_slots.openLevel(level);
            return kids;
        };
        sheets::walkGenerations(firstLevel, children, [this](const sheets::MemberVisit& v) {
            if (v.moment == sheets::MemberVisit::Arriving) {
                m_level = v.level; // its children are asked for next
                ++m_position[v.level];
            } else {
                place(v);
            }
        });
    }

    std::vector<ChartShape> shapes;
    int firstLevelLeft = 0;
    int firstLevelRight = 0;

  private:
    void add(int kind, ChartShapeRole role, int left, int top, int width, int height,
             std::string text = {})
    {
        shapes.push_back({kind, role, left, top, width, height, std::move(text)});
    }

    void place(const sheets::MemberVisit& v)
    {
        const int k = v.level;
        const int x = placeLeafSlots(m_slots, k, v.childCount).slot;
        std::string name = v.row->mz;
        if (m_traditional)
            name = text::convertToTraditional(name);
        if (m_position[k] == 1)
            m_groupFirst[k] = x;
        add(TextBoxShape, ChartShapeRole::MemberBox, x, kBoxTop[k], kBoxWidth, kBoxHeight,
            memberBoxText(name));
        if (k == kLevels)
            add(VerticalLineShape, ChartShapeRole::Stub, x + 18, kStubTop[k], 6, 48);
        else
            add(VerticalLineShape, ChartShapeRole::Stub, x + 20, kStubTop[k], 6, 50);
        if (k == 1) {
            add(TextBoxShape, ChartShapeRole::RelationBox, x, 195, kBoxWidth, 205,
                relationBoxText(v.row->fz));
            add(VerticalLineShape, ChartShapeRole::Stub, x + 20, 150, 6, 50);
            if (m_position[1] == 1)
                firstLevelLeft = x;
            firstLevelRight = x;
        }
        if (m_position[k] == m_groupSize[k]) {
            const int first = m_groupFirst[k];
            add(HorizontalLineShape, ChartShapeRole::Bar, first + (k == 1 ? 26 : 28), kBarTop[k],
                x - first, 4);
            const int drop = int(std::trunc(first + (x - first) / 2.0 + 20));
            add(VerticalLineShape, ChartShapeRole::Drop, drop, kDropTop[k], 6,
                m_groupSize[k] == 1 ? 100 : 50);
        }
    }

    const sheets::ChildrenFunction& m_children;
    bool m_traditional = false;
    int m_level = 0; // level of the member whose children are asked for
    LeafSlotState m_slots{0, kPitch};
    std::array<int, kLevels + 2> m_groupSize{};
    std::array<int, kLevels + 2> m_position{};
    std::array<int, kLevels + 2> m_groupFirst{};
};

void addLabelsAndTitle(std::vector<ChartShape>& shapes, const std::vector<store::VolumeRow>& first,
                       int left, int right, const std::string& title)
{
    if (!first.empty()) {
        for (int k = 1; k <= kLevels; ++k)
            shapes.push_back({TextBoxShape, ChartShapeRole::GenerationLabel, 6, 250 * (k - 1) + 500,
                              72, 48, std::to_string(first.front().sdh + k - 1)});
    }
    const double length = double(text::byteLength(title));
    int titleLeft = 50;
    if (!first.empty()) {
        const double mid = left + (right - left) / 2.0;
        if (mid - 5 - 13.5 * length >= -0.0000001)
            titleLeft = int(std::trunc(mid - 14 * length));
    }
    shapes.push_back({TextBoxShape, ChartShapeRole::Title, titleLeft, 36,
                      int(std::trunc(27 * length)), 80, title});
}

} // namespace

std::string memberBoxText(const std::string& name)
{
    return cut(name, 1) + "\r\n \r\n" + cut(name, 3);
}

std::string relationBoxText(const std::string& fz)
{
    return cut(fz, 1) + "\r\n" + cut(fz, 3) + "\r\n" + cut(fz, 5) + "\r\n" + cut(fz, 7);
}

std::vector<ChartShape> layoutFiveGenerationChart(const std::vector<store::VolumeRow>& firstLevel,
                                                  const sheets::ChildrenFunction& children,
                                                  const std::string& title, bool traditional,
                                                  std::size_t members)
{
    Layout layout(children, traditional);
    // A member makes at most six shapes (its box and stub, a relation box and
    // stub at the first level, the bar and drop of the group it closes); the
    // room a chart does not use is never touched.
    layout.shapes.reserve(6 * members + kLevels + 1);
    layout.walk(firstLevel);
    addLabelsAndTitle(layout.shapes, firstLevel, layout.firstLevelLeft, layout.firstLevelRight,
                      traditional ? text::convertToTraditional(title) : title);
    return std::move(layout.shapes);
}

std::vector<ChartShape> fiveGenerationChartShapes(db::Connection& conn, const std::string& table,
                                                  int directoryBh, const std::string& title,
                                                  bool traditional)
{
    const std::vector<store::VolumeRow> firstLevel = sheets::firstLevelRows(conn, table, directoryBh);
    std::size_t below = 0;
    const sheets::ChildrenFunction children =
        readDirectoryChildren(conn, table, directoryBh, &below);
    return layoutFiveGenerationChart(firstLevel, children, title, traditional,
                                     firstLevel.size() + below);
}

} // namespace charts
