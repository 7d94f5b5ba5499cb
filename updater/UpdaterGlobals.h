#pragma once

#include "updater/Downloader.h"
#include "updater/TaskParam.h"

#include <memory>

// The updater's program-wide state.
struct UpdaterGlobals {
    TaskParam taskParam;                    // the edition's task
    std::unique_ptr<Downloader> downloader; // empty until a task has been started
    double total = 0;                       // bytes; written by the status routine only
    double received = 0;                    // bytes; written by the status routine only
};

// The program-wide state; valid between initUpdaterGlobals and freeUpdaterGlobals.
UpdaterGlobals& updaterGlobals();

// Creates the state: a fresh TaskParam and no download object.
void initUpdaterGlobals();

// Stops a running task (waiting at most its stop wait, then joining it) and releases the state.
void freeUpdaterGlobals();
