#pragma once

#include "calendar/DayInfo.h"

// Festivals and special days of one day, appended to its record by class
// (A holidays and main festivals, B important days, C other days).
namespace zongpu::calendar
{

// By the civil date and the n-th weekday of the month; needs year, month,
// day, firstWeekday, weekday, weekRow and weekRows of the record.
void gregorianFestivals(DayInfo& record);

// By the lunar date, the solar term of the layout and the day counts after
// the solstices and terms; needs the lunar fields, tableTermName,
// dayStemBranch and the five day counts of the record.
void lunarFestivals(DayInfo& record);

} // namespace zongpu::calendar
