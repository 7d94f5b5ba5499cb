#include "biographies/BiographyPages.h"

#include "platform/text/ByteText.h"
#include "platform/text/FullWidth.h"
#include "sheets/TextHelpers.h"

#include <algorithm>

namespace biographies
{

namespace
{

const std::string kFullSpace = "　";

std::string trimSpaces(std::string text)
{
    auto blankAt = [&text](std::size_t i) {
        return text.compare(i, kFullSpace.size(), kFullSpace) == 0 ? kFullSpace.size()
               : text[i] == ' '                                    ? std::size_t(1)
                                                                   : std::size_t(0);
    };
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t n = blankAt(start);
        if (!n)
            break;
        start += n;
    }
    std::size_t end = text.size();
    while (end > start) {
        if (text[end - 1] == ' ')
            --end;
        else if (end - start >= kFullSpace.size() &&
                 text.compare(end - kFullSpace.size(), kFullSpace.size(), kFullSpace) == 0)
            end -= kFullSpace.size();
        else
            break;
    }
    return text.substr(start, end - start);
}

// Paragraphs of a text: split at CR LF (a lone LF breaks as well).
std::vector<std::string_view> paragraphs(std::string_view text)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::size_t stop = end;
        if (stop > start && text[stop - 1] == '\r')
            --stop;
        out.push_back(text.substr(start, stop - start));
        start = end + 1;
    }
    return out;
}

// A vertical column line prints every character on a line of its own: the
// text in full width, and a paragraph break, which is no column break there,
// as the full-width space of the same two bytes.
std::string stackedColumnText(std::string_view text)
{
    const std::string stacked = sheets::toStackedText(text);
    std::string out;
    out.reserve(stacked.size());
    std::size_t start = 0;
    for (std::size_t at; (at = stacked.find("\r\n", start)) != std::string::npos; start = at + 2) {
        out.append(stacked, start, at - start);
        out += kFullSpace;
    }
    out.append(stacked, start, std::string::npos);
    return out;
}

// Cuts a text into units as cutUnits does, appending them to `out` and the
// offset in `out` where each begins to `starts`.
void appendUnits(std::string_view text, int unitBytes, bool pad, std::string& out,
                 std::vector<std::size_t>& starts)
{
    const auto limit = std::size_t(unitBytes);
    // A unit takes whole characters while their weight (1 for a single-byte
    // character, else 2) stays within the limit, then is padded.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t weight = 0;
        std::size_t i = start;
        while (i < text.size()) {
            const auto lead = static_cast<unsigned char>(text[i]);
            const std::size_t w = lead < 0x80 ? 1 : 2;
            if (weight + w > limit && weight > 0)
                break;
            weight += w;
            i += std::min(text::utf8SequenceLength(lead), text.size() - i);
        }
        const std::size_t odd = pad ? weight % 2 : 0;
        const std::size_t spaces = pad && weight + odd < limit ? (limit - weight - odd + 1) / 2 : 0;
        starts.push_back(out.size());
        out.append(text.substr(start, i - start));
        if (odd)
            out += ' ';
        for (std::size_t k = 0; k < spaces; ++k)
            out += kFullSpace;
        start = i;
    }
}

// The body units of bodyUnits, appended as appendUnits does.
void appendBodyUnits(BiographyLayout layout, std::string_view text, std::string& out,
                     std::vector<std::size_t>& starts)
{
    const LayoutParameters& p = layoutParameters(layout);
    if (layout != BiographyLayout::Rows) {
        appendUnits(text, p.unitBytes, p.padUnits, out, starts);
        return;
    }
    for (std::string_view paragraph : paragraphs(text))
        appendUnits(paragraph, p.unitBytes, p.padUnits, out, starts);
}

// The units of `joined`, which begin at `starts`, one string each.
std::vector<std::string> split(const std::string& joined, const std::vector<std::size_t>& starts)
{
    std::vector<std::string> units;
    units.reserve(starts.size());
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : joined.size();
        units.push_back(joined.substr(starts[k], end - starts[k]));
    }
    return units;
}

} // namespace

std::string removePunctuation(std::string_view text)
{
    return trimSpaces(sheets::keepHanziOnly(text::toFullWidth(text)));
}

std::vector<std::string> cutUnits(std::string_view text, int unitBytes, bool pad)
{
    std::string joined;
    std::vector<std::size_t> starts;
    appendUnits(text, unitBytes, pad, joined, starts);
    return split(joined, starts);
}

std::vector<std::string> bodyUnits(BiographyLayout layout, std::string_view text)
{
    std::string joined;
    std::vector<std::size_t> starts;
    appendBodyUnits(layout, text, joined, starts);
    return split(joined, starts);
}

std::vector<BiographyPage>
buildBiographyPages(BiographyLayout layout, const std::vector<BiographyEntry>& entries,
                    bool filterPunctuation,
                    const std::function<std::string(const BiographyEntry&)>& photoPath)
{
    const LayoutParameters& p = layoutParameters(layout);
    const auto perPage = std::size_t(p.unitsPerPage);
    std::vector<BiographyPage> pages;
    // Reused from one entry to the next.
    std::string filtered, units;
    std::vector<std::size_t> starts; // of unit k, and past the last the end
    for (const BiographyEntry& entry : entries) {
        std::string_view text = entry.js;
        if (filterPunctuation) {
            filtered = removePunctuation(text);
            text = filtered;
        }
        // The one-range page wraps a fixed share of the text: a line break
        // there would leave the rest of its line blank and push the page's
        // last lines out of the range.
        if (layout == BiographyLayout::Horizontal) {
            filtered = sheets::lineBreaksAsSpaces(text);
            text = filtered;
        }
        // A tab prints as a full-width space and every line break as CR LF,
        // so a row line holds none: a lone CR or LF starts a new line too.
        const std::string shaped = layout == BiographyLayout::Vertical
                                       ? stackedColumnText(text)
                                       : text::toFullWidth(sheets::plainText(text));
        units.clear();
        starts.clear();
        appendBodyUnits(layout, shaped, units, starts);
        const bool photo = entry.xc == "1";
        std::size_t count = (starts.size() + perPage - 1) / perPage;
        if (count == 0 && photo)
            count = 1;
        starts.resize(count * perPage + 1, units.size()); // "" past the text's end
        const std::string path = photo && photoPath ? photoPath(entry) : std::string();
        // The pages view one copy of the entry's units.
        std::shared_ptr<const std::string> joined;
        if (!photo)
            joined = std::make_shared<const std::string>(units);
        for (std::size_t k = 0; k < count; ++k) {
            BiographyPage page;
            page.bh = entry.bh;
            page.name = entry.mz;
            page.photoPath = path;
            page.isPhotoPage = photo;
            if (!photo) {
                page.text = joined;
                page.body.reserve(perPage);
                for (std::size_t u = k * perPage; u < (k + 1) * perPage; ++u)
                    page.body.push_back(
                        std::string_view(*joined).substr(starts[u], starts[u + 1] - starts[u]));
            }
            pages.push_back(std::move(page));
        }
    }
    pages.shrink_to_fit(); // kept while the sheet is written
    return pages;
}

std::string pageLabel(int page)
{
    return "第" + sheets::formatCountNumeral(page) + "页";
}

std::string printedName(BiographyLayout layout, std::string_view name)
{
    // The name row holds one line; read right to left, a line break would
    // also be turned round with the name.
    std::string full = text::toFullWidth(sheets::oneLineText(name));
    if (layout != BiographyLayout::Vertical)
        return full;
    std::vector<std::string> characters = text::characters(full);
    std::string reversed;
    for (auto it = characters.rbegin(); it != characters.rend(); ++it)
        reversed += *it;
    return reversed;
}

} // namespace biographies
