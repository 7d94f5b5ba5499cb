#pragma once

#include <map>
#include <string>

namespace editor
{

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

// Geometry and visibility of the main window's controls, by object name,
// relative to their parents. The window applies it; the rules below compute
// it without a display.
struct MainLayout {
    Rect window;                          // outer frame on the screen
    std::map<std::string, Rect> rects;    // every control of the design
    std::map<std::string, bool> visible;  // the panels the rules show or hide
    std::map<std::string, int> fontSizes; // point sizes the designs set
    int canvasZoom = 100;                 // percent
    bool largeDesign = false;
    bool showPhotoTicked = false;        // 选择框_印
    bool emptyContactAndAddress = false; // the boxes' texts are to be emptied
    bool sidePanelPointsLeft = true;     // picture of 超级按钮_左右

    int width(const std::string& name) const { return rects.at(name).width; }
    int height(const std::string& name) const { return rects.at(name).height; }
    int left(const std::string& name) const { return rects.at(name).left; }
};

// The design: 960 x 720, every control where the form puts it.
MainLayout designLayout();

// Sizes of the screen and of the window's decoration (outer minus client).
struct Screen {
    int width = 0;
    int height = 0;
};
struct Chrome {
    int width = 0;  // outer width - client width
    int height = 0; // outer height - client height (frame, title, menu bar)
};

// Window frame at creation: 960 wide and centred on screens wider than 960,
// else as wide as the screen; `current` gives the height and the top.
Rect creationFrame(Rect current, Screen screen);

// What the layout depends on besides the geometry.
struct LayoutInput {
    Screen screen;
    Chrome chrome;
    std::string volumeType; // currentVolumeType
    std::string selectedXc;
    std::string selectedZf;
};

// The layout after a resize to `outer` (the window's outer size): the large
// design from 1280 wide, else the small one, then the rules common to both
// and those of the selected volume's type.
MainLayout layoutMainWindow(MainLayout layout, Rect outer, const LayoutInput& in);

// The panels of a lineage volume just chosen, no row selected yet: also
// after a biography volume widened the biography text.
MainLayout lineageVolumeLayout(MainLayout layout, LayoutInput in);

// Kind of row chosen in the content tree.
enum class PanelKind { LineageDirectory, LineageMember, BiographyEntry, Other };

PanelKind panelKind(const std::string& volumeType, int selectedFbh);

// The member panel for a chosen row (the window's current outer geometry in
// layout.window).
MainLayout memberPanelLayout(MainLayout layout, PanelKind kind, const LayoutInput& in);

// Shows or hides the volume and content panels; the window's current outer
// geometry is in layout.window.
MainLayout toggleSidePanels(MainLayout layout, const LayoutInput& in);

} // namespace editor
