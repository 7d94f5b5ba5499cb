#pragma once

#include <string>

namespace store {

// Photos of rows live in the genealogy's xp folder under photoFileName();
// the stored (simplified) name of the row is part of the file name.

// True when the row has a photo file.
bool hasPhoto(const std::string& genealogyId, const std::string& table, int bh,
              const std::string& name);

// Writes the bytes as the row's photo, replacing an older one. The file is
// written beside and renamed into place. False with the reason in Chinese
// (the disk is full, no permission, ...) on failure; the older photo, if
// any, is then as it was.
bool writePhoto(const std::string& genealogyId, const std::string& table, int bh,
                const std::string& name, const std::string& bytes, std::string* error = nullptr);

// Deletes the row's photo; false when there was none or it could not go.
bool deletePhoto(const std::string& genealogyId, const std::string& table, int bh,
                 const std::string& name);

// Reads the row's photo bytes; empty when there is none.
std::string readPhoto(const std::string& genealogyId, const std::string& table, int bh,
                      const std::string& name);

} // namespace store
