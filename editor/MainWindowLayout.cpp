#include "editor/MainWindowLayout.h"

#include <algorithm>

namespace editor
{

namespace
{

const char* const kBiography = "传记";
const char* const kLineage = "世系";

// The canvas keeps the margin of its left side (6) on its right, so that its
// vertical scroll bar stays inside the chart group.
int canvasWidth(int groupWidth)
{
    return std::max(0, groupWidth - 12);
}

// a * b / c truncated toward zero.
int scaled(int a, int b, int c)
{
    return static_cast<int>(static_cast<long long>(a) * b / c);
}

Rect& rect(MainLayout& layout, const char* name)
{
    return layout.rects.at(name);
}

void setFont(MainLayout& layout, const char* name, int size)
{
    layout.fontSizes[name] = size;
}

} // namespace

MainLayout designLayout()
{
    MainLayout layout;
    layout.window = {0, 0, 960, 720};
    layout.rects = {
        {"工具条_顶部", {0, 0, 860, 56}},         {"分组框_卷目录", {8, 64, 110, 590}},
        {"树型框_谱卷目录", {5, 26, 100, 551}},   {"分组框_卷内容", {122, 64, 270, 544}},
        {"树型框_卷内容", {8, 26, 254, 508}},     {"分组框_移动", {124, 611, 272, 45}},
        {"超级按钮_上移项目", {32, 13, 80, 24}},  {"超级按钮_下移项目", {160, 12, 80, 24}},
        {"分组框_个人生平", {398, 64, 176, 544}}, {"编辑框_生平事迹", {9, 28, 166, 508}},
        {"分组框_图片", {578, 64, 364, 464}},     {"图片框1", {13, 20, 346, 432}},
        {"分组框_联系住址", {580, 536, 364, 68}}, {"标签1", {11, 12, 64, 24}},
        {"编辑框_联系方式", {83, 12, 268, 20}},   {"标签2", {11, 38, 65, 24}},
        {"编辑框_住址", {83, 39, 268, 20}},       {"分组框_保存资料", {399, 611, 176, 45}},
        {"超级按钮_保存资料", {8, 12, 128, 24}},  {"分组框_其它", {580, 611, 364, 45}},
        {"超级按钮_帮助", {6, 14, 349, 24}},      {"分组框_世系图", {398, 62, 544, 482}},
        {"图形窗口_设计窗口", {6, 27, 524, 477}}, {"超级按钮_左右", {380, 216, 6, 300}},
        {"选择框_印", {868, 42, 70, 24}},         {"组合框换", {868, 12, 80, 24}},
        {"图片框2", {390, 251, 12, 12}},          {"图片框3", {390, 462, 12, 12}},
        {"图片框4", {389, 360, 12, 12}},
    };
    layout.visible = {
        {"分组框_卷目录", true},   {"分组框_卷内容", true},  {"分组框_移动", true},
        {"分组框_个人生平", true}, {"分组框_图片", true},    {"分组框_联系住址", true},
        {"分组框_世系图", false},  {"超级按钮_左右", false}, {"选择框_印", false},
        {"图片框2", true},         {"图片框3", true},        {"图片框4", false},
    };
    return layout;
}

Rect creationFrame(Rect current, Screen screen)
{
    Rect frame = current;
    if (screen.width > 960) {
        frame.width = 960;
        frame.left = (screen.width - 960) / 2;
    } else {
        frame.width = screen.width;
    }
    return frame;
}

namespace
{

// The biography, photo and chart groups of a lineage volume after a resize.
void layOutLineagePanels(MainLayout& layout, const LayoutInput& in, int H, int CW, int A)
{
    Rect& biography = rect(layout, "分组框_个人生平");
    Rect& photo = rect(layout, "分组框_图片");
    biography.left = A + 12;
    biography.width = scaled(CW, 172, 960);
    rect(layout, "编辑框_生平事迹").width = biography.width - 18;
    photo.left = A + biography.width + 18;
    photo.width = scaled(CW, 384, 960);
    rect(layout, "图片框1").width = photo.width - 12;
    if (in.selectedZf == "0") {
        photo.height = H - 176;
        layout.emptyContactAndAddress = true;
    } else {
        photo.height = H - 249;
    }
    rect(layout, "图片框1").height = photo.height - 36;
    Rect& chart = rect(layout, "分组框_世系图");
    chart.left = A + 12;
    chart.width = scaled(CW, 560, 960);
    chart.height = H - 125;
    rect(layout, "图形窗口_设计窗口").width = canvasWidth(chart.width);
    rect(layout, "图形窗口_设计窗口").height = chart.height - 32;
}

} // namespace

MainLayout lineageVolumeLayout(MainLayout layout, LayoutInput in)
{
    const int W = layout.window.width;
    const int CW = W - in.chrome.width;
    const int A = layout.width("分组框_卷目录") + layout.width("分组框_卷内容");
    in.selectedZf.clear(); // no row is selected yet
    layout.emptyContactAndAddress = false;
    layOutLineagePanels(layout, in, layout.window.height, CW, A);
    rect(layout, "编辑框_生平事迹").left = 8;
    setFont(layout, "编辑框_生平事迹", W > 1024 ? 22 : 16);
    return layout;
}

MainLayout layoutMainWindow(MainLayout layout, Rect outer, const LayoutInput& in)
{
    const bool large = outer.width >= 1280;
    layout.largeDesign = large;
    if (large) {
        layout.window = {(in.screen.width - 1280) / 2, 8, 1280, in.screen.height - 48};
        for (const char* group :
             {"分组框_卷目录", "分组框_卷内容", "分组框_个人生平", "分组框_世系图", "分组框_图片"})
            setFont(layout, group, 16);
        setFont(layout, "树型框_谱卷目录", 18);
        setFont(layout, "树型框_卷内容", 16);
        setFont(layout, "编辑框_生平事迹", 22);
        layout.canvasZoom = 95;
        rect(layout, "图片框2").top = 316;
        rect(layout, "图片框3").top = 600;
        rect(layout, "图片框4").top = 440;
    } else {
        layout.window = {(in.screen.width - 960) / 2, (in.screen.height - 720) / 2, 960, 720};
        for (const char* name :
             {"分组框_卷目录", "分组框_卷内容", "分组框_个人生平", "分组框_世系图", "分组框_图片",
              "树型框_谱卷目录", "树型框_卷内容"})
            setFont(layout, name, 12);
        setFont(layout, "编辑框_生平事迹", 16);
        layout.canvasZoom = 80;
        rect(layout, "图片框2").top = 251;
        rect(layout, "图片框3").top = 462;
        rect(layout, "图片框4").top = 360;
    }
    layout.visible["超级按钮_左右"] = true;

    const int W = layout.window.width;
    const int H = layout.window.height;
    const int CW = W - in.chrome.width;
    const int CH = H - in.chrome.height;

    Rect& volumes = rect(layout, "分组框_卷目录");
    volumes.left = 6;
    volumes.width = scaled(CW, 111, 960);
    volumes.height = CH - 72;
    rect(layout, "树型框_谱卷目录").width = volumes.width - 12;
    rect(layout, "树型框_谱卷目录").height = volumes.height - 36;

    Rect& content = rect(layout, "分组框_卷内容");
    content.left = volumes.width + 8;
    content.width = scaled(CW, 270, 960);
    content.height = CH - 120;

    Rect& move = rect(layout, "分组框_移动");
    move.left = volumes.width + 8;
    move.top = H - 108;
    move.width = scaled(CW, 270, 960);
    // A frame and menu lower than Windows' would let the content group run
    // into the move buttons below it.
    content.height = std::min(content.height, move.top - 2 - content.top);
    rect(layout, "树型框_卷内容").width = content.width - 15;
    rect(layout, "树型框_卷内容").height = content.height - 36;

    const int A = volumes.width + content.width;

    Rect& biography = rect(layout, "分组框_个人生平");
    biography.height = H - 176;
    rect(layout, "编辑框_生平事迹").height = biography.height - 36;

    Rect& save = rect(layout, "分组框_保存资料");
    save.left = A + 12;
    save.top = H - 106;
    save.width = scaled(CW, 180, 960);
    rect(layout, "超级按钮_保存资料").width = save.width - 16;

    Rect& other = rect(layout, "分组框_其它");
    other.left = A + save.width + 18;
    other.top = H - 105;
    other.width = scaled(CW, 376, 960);
    rect(layout, "超级按钮_帮助").width = other.width - 12;

    Rect& contact = rect(layout, "分组框_联系住址");
    contact.left = other.left;
    contact.top = H - 180;
    contact.width = other.width;
    rect(layout, "编辑框_联系方式").width = contact.width - 90;
    rect(layout, "编辑框_住址").width = contact.width - 90;

    for (const char* marker : {"图片框2", "图片框3", "图片框4"})
        rect(layout, marker).left = A + 12;
    rect(layout, "选择框_印").left = W - 90;
    rect(layout, "组合框换").left = W - 90;

    Rect& photo = rect(layout, "分组框_图片");
    Rect& picture = rect(layout, "图片框1");
    Rect& text = rect(layout, "编辑框_生平事迹");
    layout.emptyContactAndAddress = false;
    if (in.volumeType == kBiography) {
        biography.left = A + 12;
        biography.width = scaled(W, 560, 960);
        photo.left = A + 18;
        photo.width = scaled(CW, 560, 960);
        photo.height = H - 176;
        picture.width = photo.width - 12;
        picture.height = photo.height - 36;
        text.left = 8;
        text.width = biography.width - 20;
        setFont(layout, "编辑框_生平事迹", W <= 1024 ? 13 : 17);
        const bool showPhoto = in.selectedXc == "1";
        layout.showPhotoTicked = showPhoto;
        layout.visible["分组框_图片"] = showPhoto;
        layout.visible["分组框_个人生平"] = !showPhoto;
    } else {
        layOutLineagePanels(layout, in, H, CW, A);
    }
    rect(layout, "超级按钮_左右").left = rect(layout, "分组框_世系图").left - 6;
    return layout;
}

PanelKind panelKind(const std::string& volumeType, int selectedFbh)
{
    if (volumeType == kLineage)
        return selectedFbh == 0 ? PanelKind::LineageDirectory : PanelKind::LineageMember;
    if (volumeType == kBiography)
        return PanelKind::BiographyEntry;
    return PanelKind::Other;
}

MainLayout memberPanelLayout(MainLayout layout, PanelKind kind, const LayoutInput& in)
{
    const int W = layout.window.width;
    const int H = layout.window.height;
    const int CW = W - in.chrome.width;
    const int A = layout.width("分组框_卷目录") + layout.width("分组框_卷内容");
    Rect& biography = rect(layout, "分组框_个人生平");
    Rect& photo = rect(layout, "分组框_图片");
    Rect& picture = rect(layout, "图片框1");
    Rect& text = rect(layout, "编辑框_生平事迹");
    layout.emptyContactAndAddress = false;

    switch (kind) {
    case PanelKind::LineageDirectory: {
        layout.visible["超级按钮_左右"] = true;
        layout.sidePanelPointsLeft = true;
        Rect& chart = rect(layout, "分组框_世系图");
        chart.left = A + 12;
        chart.width = scaled(CW, 564, 960);
        chart.height = H - 125;
        rect(layout, "图形窗口_设计窗口").width = canvasWidth(chart.width);
        rect(layout, "图形窗口_设计窗口").height = chart.height - 32;
        // The button stays beside the chart it toggles, also after a resize
        // made in a biography volume.
        rect(layout, "超级按钮_左右").left = chart.left - 6;
        layout.visible["分组框_图片"] = false;
        layout.visible["分组框_世系图"] = true;
        layout.visible["选择框_印"] = false;
        if (W != 1024)
            layout.canvasZoom = 80;
        break;
    }
    case PanelKind::LineageMember:
        layout.visible["超级按钮_左右"] = false;
        layout.visible["分组框_世系图"] = false;
        layout.visible["分组框_个人生平"] = true;
        layout.visible["分组框_图片"] = true;
        biography.left = A + 12;
        biography.width = scaled(W, 180, 960);
        text.width = biography.width - 18;
        text.left = 8;
        setFont(layout, "编辑框_生平事迹", W > 1024 ? 22 : 16);
        photo.left = A + biography.width + 16;
        photo.width = scaled(W, 376, 960);
        photo.height = H - 249;
        picture.width = photo.width - 12;
        picture.height = photo.height - 36;
        if (in.selectedZf == "0") {
            photo.height = H - 176;
            picture.height = photo.height - 36;
            layout.emptyContactAndAddress = true;
        }
        layout.visible["图片框4"] = false;
        layout.visible["图片框2"] = true;
        layout.visible["图片框3"] = true;
        layout.visible["选择框_印"] = false;
        layout.visible["分组框_联系住址"] = true;
        break;
    case PanelKind::BiographyEntry: {
        layout.visible["超级按钮_左右"] = false;
        layout.visible["选择框_印"] = true;
        biography.width = scaled(W, 560, 960);
        photo.left = scaled(W, 390, 960);
        photo.width = scaled(W, 555, 960);
        photo.height = H - 176;
        picture.width = photo.width - 12;
        picture.height = photo.height - 36;
        text.left = 8;
        text.width = biography.width - 16;
        setFont(layout, "编辑框_生平事迹", W <= 1024 ? 13 : 17);
        layout.visible["分组框_联系住址"] = false;
        layout.visible["图片框4"] = true;
        layout.visible["图片框2"] = false;
        layout.visible["图片框3"] = false;
        const bool showPhoto = in.selectedXc == "1";
        layout.showPhotoTicked = showPhoto;
        layout.visible["分组框_图片"] = showPhoto;
        layout.visible["分组框_个人生平"] = !showPhoto;
        layout.visible["分组框_世系图"] = false;
        break;
    }
    case PanelKind::Other:
        break;
    }
    return layout;
}

MainLayout toggleSidePanels(MainLayout layout, const LayoutInput& in)
{
    const int CW = layout.window.width - in.chrome.width;
    Rect& chart = rect(layout, "分组框_世系图");
    Rect& button = rect(layout, "超级按钮_左右");
    if (layout.visible.at("分组框_卷目录")) {
        layout.sidePanelPointsLeft = false;
        for (const char* group : {"分组框_卷目录", "分组框_卷内容", "分组框_移动"})
            layout.visible[group] = false;
        chart.left = 8;
        chart.width = CW - 16;
        rect(layout, "图形窗口_设计窗口").width = canvasWidth(chart.width);
        button.left = chart.left - 6;
        return layout;
    }
    layout.sidePanelPointsLeft = true;
    for (const char* group : {"分组框_卷目录", "分组框_卷内容", "分组框_移动"})
        layout.visible[group] = true;
    const bool large = layout.window.width >= 1280;
    chart.left = large ? 516 : 398;
    button.left = large ? 516 : 380;
    return layoutMainWindow(layout, layout.window, in);
}

} // namespace editor
