#pragma once

#include "biographies/BiographyLayout.h"

#include <optional>
#include <string>
#include <vector>

namespace biographies
{

// The body size (as the size box shows it) that a window proposes for a
// font, compared byte for byte; nothing when the window's table does not
// list the font and the box keeps its size.
std::optional<std::string> defaultBiographySize(BiographyLayout layout, const std::string& font);

// The size items of the body size box: "17", then "12" to "24" in steps of 0.5.
const std::vector<std::string>& biographySizeItems();

} // namespace biographies
