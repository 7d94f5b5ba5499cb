#pragma once

#include <string>

namespace charts
{

// A generation number as chart rows write it: the stored text with "0" in
// front when its value is below 10 (7 gives "07", 12 stays "12", an empty
// text gives "0").
std::string generationText(const std::string& sdh);

} // namespace charts
