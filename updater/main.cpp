/*
 * Program entry that hands control to the updater and returns its result, which is always 0.
 */
#include "updater/runUpdater.h"

int main()
{
    // Takes no command line, since runUpdater supplies its own program arguments to Qt.
    return runUpdater();
}
