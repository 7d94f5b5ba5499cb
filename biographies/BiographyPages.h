#pragma once

#include "biographies/BiographyLayout.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace biographies
{

// One entry of a biography volume as read from its table.
struct BiographyEntry {
    int bh = 0;
    std::string mz; // name
    std::string js; // biography text
    std::string xc; // "1": the photo is printed instead of the text
};

// One printed page: the entry it belongs to and its share of the entry's text.
struct BiographyPage {
    int bh = 0;
    std::string name;      // the entry's name as stored
    std::string photoPath; // the entry's photo file; may not exist
    bool isPhotoPage = false;
    std::vector<std::string_view> body; // unitsPerPage units in `text`; "" past the text's end
    // The units of the page's entry one after the other, shared by its pages.
    std::shared_ptr<const std::string> text;
};

// The punctuation filter: full width, then only Chinese characters with single
// full-width spaces between runs, without spaces at either end.
std::string removePunctuation(std::string_view text);

// Cuts a text into units of at most unitBytes bytes, never inside a
// character. With `pad`, every unit is filled up to exactly unitBytes with
// full-width spaces (one half-width space first when its length is odd).
std::vector<std::string> cutUnits(std::string_view text, int unitBytes, bool pad);

// The body units of one entry's text in a layout: the row-line layout cuts
// every paragraph on its own (a paragraph starts a new line; blank lines add
// nothing); the others cut the whole text.
std::vector<std::string> bodyUnits(BiographyLayout layout, std::string_view text);

// The pages of a volume, entries in the given order, numbered on from one
// entry to the next. An entry without text gets no page unless it asks for
// its photo, which then gets one page. `photoPath` gives an entry's photo file.
std::vector<BiographyPage>
buildBiographyPages(BiographyLayout layout, const std::vector<BiographyEntry>& entries,
                    bool filterPunctuation,
                    const std::function<std::string(const BiographyEntry&)>& photoPath);

// "第" + count numeral + "页": 第一页, 第廿页, 第四十页.
std::string pageLabel(int page);

// The name as printed: on one line, full width; the vertical layout reads it
// right to left.
std::string printedName(BiographyLayout layout, std::string_view name);

} // namespace biographies
