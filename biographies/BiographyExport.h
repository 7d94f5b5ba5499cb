#pragma once

#include "biographies/BiographyPages.h"

#include "platform/db/Connection.h"

#include <functional>
#include <string>
#include <vector>

namespace biographies
{

// Everything a biography output takes from its window.
struct BiographyRequest {
    BiographyLayout layout = BiographyLayout::Rows;
    std::string genealogyId;
    std::string volumeTable;
    std::string genealogyName;
    std::string hallName;
    std::string font;
    double bodyFontSize = 17;
    bool filterPunctuation = false;
    bool traditional = false;
};

// Progress of a run: first the entries read, then the pages written.
struct BiographyProgress {
    std::function<void(int maximum)> start;
    std::function<void(int value)> advance;
};

// A volume's entries in position order (sdh, then bh) and its description.
// False with the reason when the table is not a volume table or a query fails.
bool readBiographyVolume(db::Connection& conn, const std::string& table,
                         std::vector<BiographyEntry>* entries, std::string* description,
                         std::string* error);

// File name of a layout's workbook for a volume, e.g. "卷零二行横排.xls".
std::string biographyFileName(BiographyLayout layout, const std::string& volumeTable);

// The whole output: reads the volume, writes the pages into a new workbook,
// saves it protected in the layout's folder, shows it and closes it. When the
// volume cannot be read or the save fails it shows the reason and nothing
// is written; returns false then.
bool exportBiography(db::Connection& conn, const BiographyRequest& request,
                     const BiographyProgress& progress = {});

} // namespace biographies
