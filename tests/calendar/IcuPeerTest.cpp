// Compares the lunar dates of every day 1901–2100 with ICU's Chinese calendar.
#include "calendar/CalendarState.h"
#include "calendar/LunarCalendarRules.h"
#include "calendar/MonthRecords.h"

#include "CalendarTestDates.h"

#include <QTest>

#include <unicode/ucal.h>
#include <unicode/ustring.h>

#include <map>

using namespace zongpu::calendar;

namespace
{

struct LunarDate {
    int month = 0; // 1 for 正 … 12
    int day = 0;
    bool leap = false;
    bool operator==(const LunarDate&) const = default;
};

// A run of days on which ICU and this calendar disagree, and why.
struct Disagreement {
    int first, last; // day numbers
    const char* reason;
};

// Every disagreement of 1901–2100. New moons within minutes of a midnight
// (UT+8; before 1929 the Beijing meridian, UT+7:45:40) fall on different days in ICU's
// lower-precision lunar theory; a major term on the day of the following new moon belongs to the
// following month here, so the month before has none and is the leap month.
const std::vector<Disagreement>& knownDisagreements()
{
    static const std::vector<Disagreement> list = {
        {dayNumberOf(1917, 3, 23), dayNumberOf(1917, 5, 20),
         "谷雨 on the new moon day 1917-04-21: 闰二月"},
        {dayNumberOf(1922, 6, 25), dayNumberOf(1922, 8, 22),
         "大暑 on the new moon day 1922-07-24: 闰五月"},
        {dayNumberOf(1954, 2, 3), dayNumberOf(1954, 3, 4), "new moon 1954-02-03 23:55:22"},
        {dayNumberOf(1955, 2, 22), dayNumberOf(1955, 3, 23), "new moon 1955-02-22 23:54:15"},
        {dayNumberOf(1987, 7, 26), dayNumberOf(1987, 9, 22),
         "处暑 on the new moon day 1987-08-24: 闰六月"},
        {dayNumberOf(1999, 1, 17), dayNumberOf(1999, 2, 15), "new moon 1999-01-17 23:46:04"},
        {dayNumberOf(2012, 8, 17), dayNumberOf(2012, 9, 15), "new moon 2012-08-17 23:54:24"},
        {dayNumberOf(2018, 11, 7), dayNumberOf(2018, 12, 6), "new moon 2018-11-08 00:01:58"},
        {dayNumberOf(2027, 2, 6), dayNumberOf(2027, 3, 7), "new moon 2027-02-06 23:55:49"},
        {dayNumberOf(2030, 2, 2), dayNumberOf(2030, 3, 3), "new moon 2030-02-03 00:07:09"},
        {dayNumberOf(2057, 9, 28), dayNumberOf(2057, 10, 27), "new moon 2057-09-28 23:59:34"},
        {dayNumberOf(2070, 3, 12), dayNumberOf(2070, 4, 10), "new moon 2070-03-12 23:51:30"},
    };
    return list;
}

int monthNumber(const std::string& name)
{
    static const std::map<std::string, int> numbers = {
        {"正", 1}, {"二", 2}, {"三", 3}, {"四", 4},  {"五", 5},    {"六", 6},
        {"七", 7}, {"八", 8}, {"九", 9}, {"十", 10}, {"十一", 11}, {"十二", 12}};
    const auto it = numbers.find(name);
    return it == numbers.end() ? 0 : it->second;
}

// The lunar date of a day from the lunar year that holds it.
LunarDate ourDate(int d, LunarYear& ly)
{
    if (d < ly.term(1) || d >= ly.term(25))
        layoutLunarYear(d, ly);
    int t = (d - ly.newMoon(1)) / 30;
    if (t < 14 && ly.newMoon(t + 2) <= d)
        ++t;
    const int s = t + 1;
    return {monthNumber(ly.monthName(s)), d - ly.newMoon(s) + 1, ly.leapSlot == s};
}

class IcuChineseCalendar
{
  public:
    IcuChineseCalendar()
    {
        UChar zone[16];
        u_uastrcpy(zone, "GMT+08:00");
        UErrorCode status = U_ZERO_ERROR;
        m_calendar = ucal_open(zone, -1, "zh_CN@calendar=chinese", UCAL_DEFAULT, &status);
        if (U_FAILURE(status))
            m_calendar = nullptr;
    }
    ~IcuChineseCalendar() { ucal_close(m_calendar); }
    bool isOpen() const { return m_calendar != nullptr; }

    // Lunar date of the day whose Beijing noon is day number d.
    LunarDate dateOf(int d)
    {
        UErrorCode status = U_ZERO_ERROR;
        const double utcNoon = (d + 2451545.0 - 2440587.5) * 86400000.0;
        ucal_setMillis(m_calendar, utcNoon - 8 * 3600000.0, &status);
        LunarDate out;
        out.month = ucal_get(m_calendar, UCAL_MONTH, &status) + 1;
        out.day = ucal_get(m_calendar, UCAL_DATE, &status);
        out.leap = ucal_get(m_calendar, UCAL_IS_LEAP_MONTH, &status) != 0;
        return out;
    }

  private:
    UCalendar* m_calendar = nullptr;
};

QString text(const LunarDate& d)
{
    return u"%1%2/%3"_qs.arg(d.leap ? u"闰"_qs : QString()).arg(d.month).arg(d.day);
}

} // namespace

class IcuPeerTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void everyDay1901To2100();
    void monthRecordsAgreeWithLayout_data();
    void monthRecordsAgreeWithLayout();
};

void IcuPeerTest::everyDay1901To2100()
{
    IcuChineseCalendar icu;
    QVERIFY(icu.isOpen());
    const auto& known = knownDisagreements();
    std::vector<int> hits(known.size(), 0);
    LunarYear ly;
    int unexplained = 0;
    for (int d = dayNumberOf(1901, 1, 1); d <= dayNumberOf(2100, 12, 31); ++d) {
        const LunarDate ours = ourDate(d, ly);
        const LunarDate theirs = icu.dateOf(d);
        if (ours == theirs)
            continue;
        std::size_t k = 0;
        while (k < known.size() && !(known[k].first <= d && d <= known[k].last))
            ++k;
        if (k < known.size()) {
            ++hits[k];
            continue;
        }
        if (++unexplained <= 10)
            qWarning("day %d: ours %s, ICU %s", d, qPrintable(text(ours)),
                     qPrintable(text(theirs)));
    }
    QCOMPARE(unexplained, 0);
    for (std::size_t k = 0; k < known.size(); ++k)
        QVERIFY2(hits[k] == known[k].last - known[k].first + 1, known[k].reason);
}

void IcuPeerTest::monthRecordsAgreeWithLayout_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::newRow("1917-04") << 1917 << 4;
    QTest::newRow("1987-08") << 1987 << 8;
    QTest::newRow("2057-09") << 2057 << 9;
    QTest::newRow("2030-02") << 2030 << 2;
}

void IcuPeerTest::monthRecordsAgreeWithLayout()
{
    QFETCH(int, year);
    QFETCH(int, month);
    resetCalendarState();
    computeMonth(year, month);
    LunarYear ly;
    const CalendarState& s = calendarState();
    for (int i = 0; i < static_cast<int>(s.monthDayCount); ++i) {
        const DayInfo& r = s.monthDays[i];
        const LunarDate fromLayout = ourDate(r.dayNumber, ly);
        const LunarDate fromRecord{monthNumber(r.lunarMonthName), r.lunarDay, r.leapMark == "闰"};
        QCOMPARE(text(fromRecord), text(fromLayout));
    }
}

QTEST_GUILESS_MAIN(IcuPeerTest)
#include "IcuPeerTest.moc"
