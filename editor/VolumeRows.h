#pragma once

#include "store/VolumeRows.h"

#include <optional>
#include <string>
#include <vector>

namespace db
{
class Connection;
}

namespace editor
{

// One item of the content tree: a row of a volume table.
struct ContentItem {
    int bh = 0;
    std::string mz; // as stored
    int sdh = 0;
    bool hasChildren = false;
    int fbh = 0;
};

// The directory rows (fbh 0) of `table` in position order (sdh, then bh).
// Empty when the table is not a volume table or cannot be read.
std::vector<ContentItem> readDirectoryItems(db::Connection& connection, const std::string& table);

// The rows whose parent is `fbh`, in bh order.
std::vector<ContentItem> readChildItems(db::Connection& connection, const std::string& table,
                                        int fbh);

// The rows under any of `parents`, by parent in the order of their numbers,
// then in bh order; a few queries for a whole tree level.
std::vector<ContentItem> readChildItems(db::Connection& connection, const std::string& table,
                                        const std::vector<int>& parents);

// The fields of one row that the member panel shows.
using RowDetails = store::VolumeRow;

// Row `bh` of `table`; nothing when it does not exist or cannot be read.
std::optional<RowDetails> readRowDetails(db::Connection& connection, const std::string& table,
                                         int bh);

// The highest position of the directory rows of `table`; 0 when none.
int maxDirectoryPosition(db::Connection& connection, const std::string& table);

// The biography text as it is stored: dates as words, simplified
// characters, ASCII turned full width.
std::string biographyTextToStore(const std::string& typed);

// Column updates of one row, each with bound values. False when the table is
// not a volume table or the statement fails.
bool saveBiographyText(db::Connection& connection, const std::string& table, int bh,
                       const std::string& typed);
bool saveContact(db::Connection& connection, const std::string& table, int bh,
                 const std::string& text);
bool saveAddress(db::Connection& connection, const std::string& table, int bh,
                 const std::string& text);
bool saveShowPhoto(db::Connection& connection, const std::string& table, int bh, bool show);

} // namespace editor
