#include "updater/runUpdater.h"

#include "updater/UpdaterGlobals.h"
#include "updater/UpdaterWindow.h"

#include <QApplication>

namespace
{

// Releases the program-wide state however the loop ends.
struct GlobalsRelease {
    ~GlobalsRelease() { freeUpdaterGlobals(); }
};

} // namespace

int runUpdater()
{
    static char programName[] = "qorvel3.8";
    static char* arguments[] = {programName, nullptr};
    int argumentCount = 1;
    QApplication application(argumentCount, arguments);
    initUpdaterGlobals();
    GlobalsRelease release;
    UpdaterWindow window(updaterGlobals());
    window.show();
    QApplication::exec();
    return 0;
}
