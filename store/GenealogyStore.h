#pragma once

#include <filesystem>
#include <string>

namespace store {

// Table name of volume n (1 .. 99): 卷零一 .. 卷零九, 卷一十, 卷十一 .. 卷十九,
// 卷二十, 卷二一 .. 卷九九. Empty outside 1 .. 99.
std::string volumeTableName(int n);

// The photo file of a row: <genealogy folder>/xp/<table><bh><name>.jpg, the
// name made safe as one file name. `name` is the row's stored (simplified)
// name. Empty when no safe path results.
std::filesystem::path photoFileName(const std::string& genealogyId, const std::string& table,
                                    int bh, const std::string& name);

// Makes sure the data folder, the genealogy's folder and its xc and xp
// folders exist. Returns false when one cannot be made.
bool ensureGenealogyFolders(const std::string& genealogyId);

// Makes sure the folders exist and, when the database file is missing,
// creates it with an empty volume catalogue. The new file appears complete or
// not at all. An existing file is never touched. Returns false (and the
// reason in *error) when the database is missing afterwards.
bool createGenealogyDatabase(const std::string& genealogyId, std::string* error = nullptr);

// Settings of config.ini, section `config`: test, test1, test2.
struct StartSettings {
    std::string genealogyId; // test
    std::string name;        // test1
    std::string hall;        // test2
};

// Reads section `config` of config.ini; missing keys read empty.
StartSettings readStartSettings();

// Writes test1 := name, test2 := hall, test := location + name + hall.
// Returns false with the reason in *error when the file cannot be written.
bool saveStartSettings(const std::string& location, const std::string& name,
                       const std::string& hall, std::string* error = nullptr);

// A value of config.ini; `fallback` when the key is missing.
std::string readSetting(const std::string& section, const std::string& key,
                        const std::string& fallback = {});

// The password that protects output sheets (an edit lock, not a secret):
// config.ini, section output, key sheetPassword, default "2195520".
std::string sheetPassword();

} // namespace store
