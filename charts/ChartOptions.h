#pragma once

#include "charts/GlyphSet.h"
#include "sheets/DirectoryWalk.h"
#include "sheets/OutputSession.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace db
{
class Connection;
}

namespace charts
{

// How a generator reports its progress; either function may be empty.
struct ChartProgress {
    std::function<void(int)> setMaximum;
    std::function<void(int)> setPosition;

    void maximum(int value) const
    {
        if (setMaximum)
            setMaximum(value);
    }
    void position(int value) const
    {
        if (setPosition)
            setPosition(value);
    }
};

// What a chart window hands its generator when its button is pressed. The
// program-wide text mode, output font and genealogy id are read from the
// program state.
struct ChartOptions {
    db::Connection* connection = nullptr;            // the window's own connection
    std::string outputVolume;                        // table name of the chosen volume
    std::vector<sheets::DirectoryEntry> directories; // its directory rows in position order
    std::string genealogyName;                       // 编辑框_姓氏
    std::string hallName;                            // 编辑框_堂号
    std::string fontName;                            // 编辑框_传字体
    GlyphSet glyphs = lightGlyphs();
    std::string memberName; // 编辑框_名字 (flourishing-branches chart)
    ChartProgress progress;
};

// A generator writes its chart into a new workbook of the session and tells
// where it is to be saved; nothing stops the output then.
using ChartGenerator = std::function<std::optional<sheets::OutputFile>(const ChartOptions&)>;

} // namespace charts
