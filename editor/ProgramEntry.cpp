#include "editor/ProgramEntry.h"

#include "calendar/CalendarState.h"
#include "editor/EditingRegistration.h"
#include "editor/MainWindowRegistration.h"
#include "editor/ProgramFonts.h"
#include "editor/StartWindow.h"
#include "platform/ui/ChineseTexts.h"
#include "sheets/ExcelSession.h"
#include "store/Folders.h"
#include "store/ProgramState.h"

#include <QApplication>
#include <cstdlib>

namespace editor
{

void initGlobals()
{
    store::resetProgramState();
    store::programState().volumeTypeChoices = {"传记", "世系"};
    zongpu::calendar::resetCalendarState();
    sheets::releaseExcelSession(); // made here, so it outlives the exit routine
}

void releaseGlobals()
{
    store::resetProgramState();
    zongpu::calendar::resetCalendarState();
    sheets::releaseExcelSession();
}

bool loadQtTranslations()
{
    return ui::useChineseTexts();
}

int runMainProgram(int argc, char** argv, void (*registerOutputs)())
{
    // Before Qt first reads the fontconfig files, this one among them: what
    // lay at its name (a FIFO, a link to a device) would stop the start.
    installFontSubstitutes(userFontconfigFolder());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zongpu"));
    loadQtTranslations(); // whatever the session's locale
    store::setProgramFolder(QApplication::applicationDirPath().toStdString());

    // Every program-wide object exists before the exit routine is registered,
    // so the routine runs before any of them is destroyed.
    initGlobals();
    std::atexit(releaseGlobals);
    registerMainWindow();
    registerEditingWindows();
    if (registerOutputs)
        registerOutputs();

    auto* start = new StartWindow;
    start->show();
    QApplication::exec();
    return 0;
}

} // namespace editor
