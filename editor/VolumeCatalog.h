#pragma once

#include <optional>
#include <string>
#include <vector>

namespace db
{
class Connection;
}

namespace editor
{

// One row of the volume catalogue 卷目录.
struct VolumeEntry {
    int bh = 0;
    std::string mz; // the volume's table name
    int sdh = 0;
    std::string nx; // "世系" or "传记"
    std::string js; // description
};

// The catalogue in volume order; empty when it cannot be read.
std::vector<VolumeEntry> readVolumes(db::Connection& connection);

// The highest volume number, 0 for an empty catalogue.
int maxVolumeNumber(db::Connection& connection);

enum class AppendOutcome {
    Appended,     // every asked volume was appended (also for a count <= 0)
    TooMany,      // count + existing > 99; nothing appended
    CreateFailed, // a volume could not be made; the volumes before it stay
};

// A volume count as typed: a whole number, optionally signed, with blanks
// around it; numbers past the range of long long are clamped to it, so they
// are still too many. Anything else gives nothing.
std::optional<long long> typedCount(const std::string& text);

struct AppendResult {
    AppendOutcome outcome = AppendOutcome::Appended;
    std::vector<std::string> appended; // table names, in order
    std::string error;
};

// Appends `count` lineage volumes after the highest one. Each volume's table
// and catalogue row are made in one transaction: all or nothing.
AppendResult appendVolumes(db::Connection& connection, long long count);

enum class DeleteOutcome {
    Deleted,         // every asked volume was deleted (also for a count <= 0)
    TooMany,         // count > existing volumes; nothing deleted
    CatalogueFailed, // a catalogue row could not be deleted; deletion stopped
    DropFailed,      // a table could not be dropped; deletion stopped
};

struct DeleteResult {
    DeleteOutcome outcome = DeleteOutcome::Deleted;
    std::vector<std::string> dropped; // table names, highest first
    std::string error;
};

// Deletes the `count` highest volumes, the highest first. Each volume's
// catalogue row and table go in one transaction: all or nothing; the first
// volume that fails stops the deletion, so the numbering keeps no gap.
DeleteResult deleteLastVolumes(db::Connection& connection, long long count);

// Stores `text` as the description of volume `bh`, as typed.
bool writeVolumeDescription(db::Connection& connection, int bh, const std::string& text);

// True for the two volume types, "世系" and "传记".
bool isVolumeType(const std::string& type);

// Stores the type of volume `bh`; refuses any text but the two types.
bool saveVolumeType(db::Connection& connection, int bh, const std::string& type);

namespace testing
{
// Makes the next appends or deletes fail at the table of volume `volume`
// (its DROP TABLE, or its CREATE TABLE); 0 switches the fault off.
void failTableStatementOfVolume(int volume);
} // namespace testing

} // namespace editor
