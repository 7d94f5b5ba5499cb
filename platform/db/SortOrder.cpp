#include "platform/db/SortOrder.h"

#include <sstream>
#include <string_view>
#include <vector>

namespace db::detail
{

namespace
{

bool isColumnName(std::string_view word)
{
    if (word.empty())
        return false;
    for (char c : word) {
        if (!((c >= 'a' && c <= 'z') || c == '_'))
            return false;
    }
    return true;
}

std::string lowerAscii(std::string_view word)
{
    std::string lower(word);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// One term "column [asc|desc]" as "column ASC"; nullopt when malformed.
std::optional<std::string> sortTerm(const std::string& term)
{
    std::istringstream words(term);
    std::vector<std::string> parts;
    for (std::string word; words >> word;)
        parts.push_back(word);
    if (parts.empty() || parts.size() > 2 || !isColumnName(parts[0]))
        return std::nullopt;
    std::string direction = "ASC";
    if (parts.size() == 2) {
        const std::string keyword = lowerAscii(parts[1]);
        if (keyword == "desc")
            direction = "DESC";
        else if (keyword != "asc")
            return std::nullopt;
    }
    return parts[0] + " " + direction;
}

} // namespace

std::optional<std::string> sortOrderClause(const std::string& order)
{
    std::string clause;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = order.find(',', start);
        const auto term = sortTerm(order.substr(start, comma - start));
        if (!term)
            return std::nullopt;
        clause += clause.empty() ? *term : ", " + *term;
        if (comma == std::string::npos)
            return clause;
        start = comma + 1;
    }
}

} // namespace db::detail
