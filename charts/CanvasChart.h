#pragma once

#include "charts/FiveGenerationLayout.h"

#include <QList>
#include <vector>

namespace canvas
{
class DesignCanvas;
}

namespace charts
{

// Virtual key codes and the modifier state the canvas keys arrive with.
enum ChartKey { KeyLeft = 37, KeyUp = 38, KeyRight = 39, KeyDown = 40, KeyDelete = 46 };
enum ChartModifier { NoModifier = 0, CtrlAlone = 1 };

// Units a shape moves per arrow key.
constexpr int kChartMoveStep = 5;

// Clears the canvas and draws the shapes in order, each styled by its role.
void drawChartShapes(canvas::DesignCanvas& canvas, const std::vector<ChartShape>& shapes);

// Gives the newest shape of the canvas the style of a member box.
void styleChartShape(canvas::DesignCanvas& canvas);

// Ids of the shapes the user selected on the canvas (creation order).
QList<int> selectedChartShape(const canvas::DesignCanvas& canvas);

// Key-down on the canvas. With Ctrl alone, Left or Up raises the selected
// shapes' stacking number by 100 and Right or Down lowers it by 100; without,
// the arrows move them one step and Delete removes them. Other keys change
// nothing. Returns true when the key was one of the chart's keys.
bool onChartCanvasKeyDown(canvas::DesignCanvas& canvas, int keyCode, int modifierState);

// Lets the canvas's key presses reach onChartCanvasKeyDown (once per canvas).
void attachChartKeys(canvas::DesignCanvas& canvas);

// The main window's chart of the selected directory row (selectedBh of
// currentVolume), drawn on its design canvas.
void drawFiveGenerationChart();

} // namespace charts
