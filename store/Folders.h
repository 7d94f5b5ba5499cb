#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace store {

// The user's folder, holding config.ini and data/: $ZONGPU_HOME when set,
// else $XDG_DATA_HOME/zongpu, else ~/.local/share/zongpu.
std::filesystem::path userFolder();

// The program's folder (fonts/, whitebook/, the updater): the folder of the
// executable, as set by the program at start; $ZONGPU_PROGRAM_DIR overrides.
std::filesystem::path programFolder();
void setProgramFolder(const std::filesystem::path& folder);

// userFolder()/config.ini
std::filesystem::path configPath();

// userFolder()/data
std::filesystem::path dataFolder();

// The folder of a genealogy: data/<id>, or the data folder itself for an
// empty id. An id that could leave the data folder is made safe first.
std::filesystem::path genealogyFolder(const std::string& genealogyId);

// The genealogy's database file, test.db in its folder.
std::filesystem::path databasePath(const std::string& genealogyId);

// A name usable as one file name: '/', '\' and control characters become
// '_', and "", "." and ".." become "_".
std::string safeFileName(const std::string& name);

// folder/<safeFileName(name)>, or nothing when the result would not lie
// inside the folder. Every path built from a user's or the database's text
// goes through here.
std::optional<std::filesystem::path> pathInFolder(const std::filesystem::path& folder,
                                                  const std::string& name);

// What a failed file operation with this errno value means to the user, in
// Chinese: the disk is full, there is no permission, ...
std::string fileProblem(int errnoValue);

} // namespace store
