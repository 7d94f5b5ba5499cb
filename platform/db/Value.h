#pragma once

#include <string>
#include <variant>

namespace db
{

// One database value; std::monostate is NULL.
using Value = std::variant<std::monostate, long long, double, std::string>;

// Text of a value: NULL gives "", integers their decimal digits, reals their
// shortest round-trip form ("3", "2.5").
std::string valueText(const Value& value);

// Integer of a value: NULL gives 0, reals truncate toward zero (clamped to the
// range of long long), texts give their leading integer (see leadingInteger).
long long valueInteger(const Value& value);

// Orders two values as SQLite orders a column with the BINARY collation:
// NULL first, then numbers by value (integers and reals alike), then texts
// byte by byte. Negative, 0 or positive.
int compareValues(const Value& a, const Value& b);

// Leading integer of a text, the way the old run time read numbers: leading
// blanks skipped, an optional sign, then the digits up to the first non-digit;
// no digits give 0; values beyond long long are clamped.
long long leadingInteger(const std::string& text);

} // namespace db
