#pragma once

// A test's own user folder: emptied, named in ZONGPU_HOME, and the program
// state reset, before each test.

#include "store/ProgramState.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <filesystem>

namespace testsupport
{

inline void useFreshHome(const QTemporaryDir& home)
{
    std::filesystem::remove_all(home.path().toStdString());
    qputenv("ZONGPU_HOME", home.path().toUtf8());
    store::resetProgramState();
}

} // namespace testsupport
