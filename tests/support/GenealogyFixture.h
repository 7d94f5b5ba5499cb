#pragma once

// Builds a genealogy for tests and benchmarks: its folder, config.ini
// untouched, and a database with lineage and biography volumes, directory
// rows and five generations of members with Chinese names. The same options
// and seed give the same database.

#include <filesystem>
#include <string>

namespace fixture {

struct GenealogyOptions {
    std::string genealogyId = "湖南长沙张氏宗谱百忍堂";
    int lineageVolumes = 1;        // raised when the members need more room
    int biographyVolumes = 0;      // follow the lineage volumes
    int directoriesPerVolume = 2;  // directory rows of each lineage volume
    int members = 40;              // members over all lineage volumes
    int entriesPerBiographyVolume = 5;
    unsigned seed = 1;
};

struct GenealogyFixture {
    std::filesystem::path folder;
    std::filesystem::path database;
    int lineageVolumes = 0;
    int members = 0;
    int directories = 0;
};

// Creates the genealogy under the current user folder (store::userFolder()).
// The database must not exist yet. Returns false with the reason in *error.
bool buildGenealogy(const GenealogyOptions& options, GenealogyFixture* out,
                    std::string* error = nullptr);

// Members one lineage volume holds at most (row numbers are smallints).
constexpr int kMaxMembersPerVolume = 30000;

} // namespace fixture
