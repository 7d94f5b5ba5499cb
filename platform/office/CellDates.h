#pragma once

#include <string>

namespace office
{

enum class DateKind { None, Date, Time, DateTime };

// Whether a number format shows a date, a time or both: its first section,
// without quoted text, escaped characters and [colour] or [$-locale] codes.
DateKind dateKindOfCode(const std::string& code);

// The same for Excel's built-in number formats, by id.
DateKind dateKindOfBuiltIn(int id);

// A date serial as the sheet shows it, in one form for every format read:
// "2008-01-01", "12:30:00" or "2008-01-01 12:30:00" (a date-time at
// midnight as the date alone). Outside the calendar, the number.
std::string dateText(double serial, DateKind kind, bool date1904);

// An ISO 8601 date or date-time ("1987-12-30", "1987-12-30T12:30:00", with
// a zone "1987-12-30T00:00:00.000Z" taken to UTC) shown as `kind`, and an
// ISO 8601 duration ("PT12H30M00S"), in that form; other texts unchanged.
std::string isoDateText(const std::string& iso, DateKind kind = DateKind::DateTime);
std::string isoTimeText(const std::string& duration);

} // namespace office
