#pragma once

#include "calendar/window/CalendarWindowNames.h"

#include <QString>

// Names under which other parts of the program register the windows and
// operations that the main window reaches (ui::registerWindow). A command
// whose name is not registered stays disabled. Registration happens at
// program start, before the main window exists. A window's opener creates it
// with MainWindow::current() as parent and runs it through
// ui::dialogs().execDialog; rows changed by it are shown again with
// MainWindow::current()->emptyBiography() and fillContentTree().
namespace editor::names
{

// Windows, loaded modally.
inline QString mainWindow()
{
    return QStringLiteral("MainWindow");
}
inline QString importWindow()
{
    return QStringLiteral("ImportWindow");
}
inline QString addMembersWindow()
{
    return QStringLiteral("AddMembersWindow");
}
inline QString memberDialog()
{
    return QStringLiteral("MemberDialog");
}
inline QString insertDirectoryDialog()
{
    return QStringLiteral("InsertDirectoryDialog");
}
inline QString modifyDirectoryDialog()
{
    return QStringLiteral("ModifyDirectoryDialog");
}
inline QString biographyVerticalWindow()
{
    return QStringLiteral("BiographyVerticalWindow");
}
inline QString biographyRowsWindow()
{
    return QStringLiteral("BiographyRowsWindow");
}
inline QString biographyHorizontalWindow()
{
    return QStringLiteral("BiographyHorizontalWindow");
}
inline QString registerSheetWindow()
{
    return QStringLiteral("RegisterSheetWindow");
}
inline QString fiveGenVerticalWindow()
{
    return QStringLiteral("FiveGenVerticalWindow");
}
inline QString modernVerticalWindow()
{
    return QStringLiteral("ModernVerticalWindow");
}
inline QString fiveGenHorizontalWindow()
{
    return QStringLiteral("FiveGenHorizontalWindow");
}
inline QString modernHorizontalWindow()
{
    return QStringLiteral("ModernHorizontalWindow");
}
inline QString statisticsWindow()
{
    return QStringLiteral("StatisticsWindow");
}
inline QString hangingLineVerticalWindow()
{
    return QStringLiteral("HangingLineVerticalWindow");
}
inline QString hangingLineHorizontalWindow()
{
    return QStringLiteral("HangingLineHorizontalWindow");
}
inline QString melonVineWindow()
{
    return QStringLiteral("MelonVineWindow");
}
inline QString fullVerticalLineWindow()
{
    return QStringLiteral("FullVerticalLineWindow");
}
inline QString flourishingBranchesWindow()
{
    return QStringLiteral("FlourishingBranchesWindow");
}
// The calendar window keeps its name beside itself.
using calendar_window::names::calendarWindow;

// Operations on the main window's selection (they read the program state and
// reach the window through MainWindow::current()).
inline QString deleteEntry()
{
    return QStringLiteral("deleteEntry");
}
inline QString addPhoto()
{
    return QStringLiteral("addPhoto");
}
inline QString deletePhoto()
{
    return QStringLiteral("deletePhoto");
}
inline QString checkFiveGenerations()
{
    return QStringLiteral("checkFiveGenerations");
}
inline QString moveDirectoryUp()
{
    return QStringLiteral("moveDirectoryUp");
}
inline QString moveDirectoryDown()
{
    return QStringLiteral("moveDirectoryDown");
}
inline QString exportAncestorLine()
{
    return QStringLiteral("exportAncestorLine");
}
inline QString drawFiveGenerationChart()
{
    return QStringLiteral("drawFiveGenerationChart");
}

} // namespace editor::names
