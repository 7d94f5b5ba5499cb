#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The date boxes of the calendar window read and stepped without widgets.
// Years are in window numbering: no year 0, −1 is 1 BC, −4713 the earliest.
namespace calendar_window
{

inline constexpr int kFirstYear = -4713;
inline constexpr int kLastYear = 9999;

inline constexpr std::string_view kTooLateMessage = "到顶了！超过9999年的农历计算很不准。";
inline constexpr std::string_view kTooEarlyMessage = "到顶了！不得小于-4713。";
inline constexpr std::string_view kWindowTitle = "天文算法万年历";

// A box's text as a number: a number in decimal notation (sign, digits,
// point and digits, blanks around it) is cut to its whole part toward zero
// and held within ±1e9; any other text (empty, letters, hexadecimal,
// exponents) gives 0.
int dateBoxNumber(std::string_view text);

// The same number without the cut (the day box of the true-solar-time band).
double dateBoxReal(std::string_view text);

// −4713 … −1 and 1 … 9999, ascending.
std::vector<int> yearItems();

// True when February of the window year has 29 days: Julian rule up to 1582
// (on the astronomical year), Gregorian rule from 1583.
bool isLeapYear(int year);

// Items of the day box for the texts of the year and month boxes; an
// unknown month text (such as "02" or "13") gives no items.
std::vector<int> dayListItems(std::string_view yearText, std::string_view monthText);

// Column heading 1 (Sunday) … 7 (Saturday), "星 期 日" …; empty otherwise.
std::string weekdayHeader(int column);

struct EraJump {
    std::string_view item;
    int year;
    std::string_view text;
};

// The eras offered by the era box after its first item "公历纪元".
extern const std::array<EraJump, 27> eraJumpTable;
inline constexpr std::string_view kCommonEra = "公历纪元";

// The year after or before y, skipping year 0.
int nextYear(int year);
int previousYear(int year);

// Result of a year or month step on the year and month boxes.
struct DateStep {
    bool changed = false; // the boxes take year and month
    int year = 0;
    int month = 0;
    std::string_view message; // the limit message when the step is refused
};

DateStep stepYear(int year, int month, bool next);
DateStep stepMonth(int year, int month, bool next);

// The month that a draw shows for the numbers of the year and month boxes:
// the year clamped to −4713 … 9999, then a month outside 1 … 12 rolled once
// into the year before or after, never beyond the calendar's range: a month
// before January −4713 or after December 9999 stays at that month and
// brings the limit message.
struct ShownMonth {
    int year = 0;
    int month = 0;
    bool yearCorrected = false;  // the year box must show `year`
    bool monthCorrected = false; // the month box must show `month`
    std::string_view message;    // the limit message when the month was held
};

ShownMonth shownMonth(int year, int month);

} // namespace calendar_window
