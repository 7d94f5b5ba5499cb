#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace db
{

// True while the process `pid` runs (also when it belongs to another user).
bool processAlive(long pid);

// Removes the temporary files directly in `folder` that processes left when
// they died. `owner` reads a file's name: nullopt when it is no such file,
// else the process id in it (0 when the name holds none; such a file goes).
// Returns how many files went.
int removeFilesOfDeadProcesses(
    const std::filesystem::path& folder,
    const std::function<std::optional<long>(const std::string& name)>& owner);

} // namespace db
