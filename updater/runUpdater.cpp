#include "updater/runUpdater.h"

#include "updater/UpdaterGlobals.h"
#include "updater/UpdaterWindow.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace
{

// Releases the program-wide state however the loop ends.
struct GlobalsRelease {
    ~GlobalsRelease() { freeUpdaterGlobals(); }
};

// Chinese whatever the session's locale, Qt's own texts (the edit box's menu) included.
void useChineseTexts(QApplication& application)
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China));
    auto* translator = new QTranslator(&application);
    if (translator->load(QStringLiteral("qtbase_zh_CN"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

} // namespace

int runUpdater()
{
    static char programName[] = "qorvel3.8";
    static char* arguments[] = {programName, nullptr};
    int argumentCount = 1;
    QApplication application(argumentCount, arguments);
    useChineseTexts(application);
    initUpdaterGlobals();
    GlobalsRelease release;
    UpdaterWindow window(updaterGlobals());
    window.show();
    QApplication::exec();
    return 0;
}
