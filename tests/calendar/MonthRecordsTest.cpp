#include "calendar/MonthRecords.h"
#include "calendar/CalendarState.h"

#include "CalendarTestDates.h"

#include <QTest>

using namespace zongpu::calendar;

class MonthRecordsTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void init() { resetCalendarState(); }
    void february2024();
    void dayFields_data();
    void dayFields();
    void october1582();
    void windowYearBeforeOne();
    void gridRows_data();
    void gridRows();
    void refusedYears_data();
    void refusedYears();
    void extremeYears_data();
    void extremeYears();
    void yearCycles_data();
    void yearCycles();
    void officers_data();
    void officers();
    void eras_data();
    void eras();
    void beijingMeridianMarks_data();
    void beijingMeridianMarks();
    void marksOnTheCalendarsDays();
};

void MonthRecordsTest::february2024()
{
    computeMonth(2024, 2);
    const auto& days = calendarState().monthDays;
    QCOMPARE(calendarState().monthDayCount, 29.0);
    QCOMPARE(q(days[3].termName), u"立春"_qs);
    QCOMPARE(q(days[3].termTime), u"16:26:53"_qs);
    QCOMPARE(q(days[3].tableTermName), u"立春"_qs);
    QCOMPARE(q(days[2].yearStemBranchBySpringStart), u"癸卯"_qs);
    QCOMPARE(q(days[3].yearStemBranchBySpringStart), u"甲辰"_qs);
    QCOMPARE(q(days[3].yearStemBranchByNewYear), u"癸卯"_qs);
    QCOMPARE(q(days[8].lunarMonthName + days[8].lunarDayName), u"十二三十"_qs);
    QCOMPARE(days[8].lunarMonthLength, 30);
    QCOMPARE(q(days[8].nextLunarMonthName), u"正"_qs);
    QCOMPARE(q(days[9].lunarMonthName + days[9].lunarDayName), u"正初一"_qs);
    QCOMPARE(q(days[9].phaseName), u"朔"_qs);
    QCOMPARE(q(days[9].phaseTime), u"06:58:57"_qs);
    QCOMPARE(q(days[9].yearStemBranchByNewYear), u"甲辰"_qs);
    QCOMPARE(q(days[9].yearCycleByNewYear), u"甲辰年【龙年】"_qs);
    QCOMPARE(days[9].lunarYearNumber, 4722);
    QCOMPARE(days[8].lunarYearNumber, 4721);
    QVERIFY(std::fabs(std::stod(days[9].phaseInstant) - days[9].dayNumber) <= 0.5);
}

void MonthRecordsTest::dayFields_data()
{
    QTest::addColumn<QList<int>>("date");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    const QList<int> d20000107{2000, 1, 7};
    QTest::newRow("2000-01-07 day") << d20000107 << u"dayStemBranch"_qs << u"甲子"_qs;
    QTest::newRow("2000-01-07 phase") << d20000107 << u"phase"_qs << u"朔 02:13:38"_qs;
    QTest::newRow("2000-01-07 islamic") << d20000107 << u"islamic"_qs << u"1420-9-30"_qs;
    QTest::newRow("2000-01-07 lunar") << d20000107 << u"lunar"_qs << u"十二 1 初一"_qs;
    QTest::newRow("2023-03-22 leap") << QList<int>{2023, 3, 22} << u"lunar"_qs << u"闰二 1 初一"_qs;
    QTest::newRow("2023-03-21 before leap")
        << QList<int>{2023, 3, 21} << u"lunar"_qs << u"二 30 三十"_qs;
    const QList<int> d20231222{2023, 12, 22};
    QTest::newRow("2023-12-22 term") << d20231222 << u"term"_qs << u"冬至 11:27:09"_qs;
    QTest::newRow("2023-12-22 month") << d20231222 << u"monthStemBranch"_qs << u"甲子"_qs;
    QTest::newRow("2023-12-22 constellation") << d20231222 << u"constellation"_qs << u"摩羯座"_qs;
    QTest::newRow("2023-12-21 constellation")
        << QList<int>{2023, 12, 21} << u"constellation"_qs << u"射手座"_qs;
    QTest::newRow("1998-12-07 month")
        << QList<int>{1998, 12, 7} << u"monthStemBranch"_qs << u"甲子"_qs;
    QTest::newRow("1998-12-06 month")
        << QList<int>{1998, 12, 6} << u"monthStemBranch"_qs << u"癸亥"_qs;
    QTest::newRow("2024-01-20 constellation")
        << QList<int>{2024, 1, 20} << u"constellation"_qs << u"水瓶座"_qs;
    QTest::newRow("2024-02-10 weekday")
        << QList<int>{2024, 2, 10} << u"weekdayName"_qs << u"星期六"_qs;
}

void MonthRecordsTest::dayFields()
{
    QFETCH(QList<int>, date);
    QFETCH(QString, field);
    QFETCH(QString, value);
    const DayInfo& r = dayOf(date[0], date[1], date[2]);
    QString got;
    if (field == u"dayStemBranch")
        got = q(r.dayStemBranch);
    else if (field == u"monthStemBranch")
        got = q(r.monthStemBranch);
    else if (field == u"constellation")
        got = q(r.constellation);
    else if (field == u"weekdayName")
        got = q(r.weekdayName);
    else if (field == u"phase")
        got = q(r.phaseName + " " + r.phaseTime);
    else if (field == u"term")
        got = q(r.termName + " " + r.termTime);
    else if (field == u"islamic")
        got = u"%1-%2-%3"_qs.arg(r.islamicYear).arg(r.islamicMonth).arg(r.islamicDay);
    else if (field == u"lunar")
        got = q(r.leapMark + r.lunarMonthName) + u' ' + QString::number(r.lunarDay) + u' ' +
              q(r.lunarDayName);
    QCOMPARE(got, value);
}

void MonthRecordsTest::october1582()
{
    computeMonth(1582, 10);
    const auto& days = calendarState().monthDays;
    QCOMPARE(calendarState().monthDayCount, 21.0);
    QCOMPARE(days[3].day, 4);
    QCOMPARE(days[3].weekday, 4);
    QCOMPARE(days[4].day, 15);
    QCOMPARE(days[4].weekday, 5);
    for (int i = 1; i < 21; ++i)
        QCOMPARE(days[i].dayNumber, days[i - 1].dayNumber + 1);
    QCOMPARE(days[20].day, 31);
}

void MonthRecordsTest::windowYearBeforeOne()
{
    computeMonth(-1, 1);
    const DayInfo& r = calendarState().monthDays[0];
    QCOMPARE(r.year, -1);
    QCOMPARE(r.dayNumber, dayNumberOf(0, 1, 1));
    QCOMPARE(calendarState().monthFirstDayNumber, double(dayNumberOf(0, 1, 1)));
}

void MonthRecordsTest::gridRows_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("firstWeekday");
    QTest::addColumn<int>("weekRows");
    QTest::addColumn<int>("lastWeekRow");
    QTest::newRow("28 days from Sunday") << 2015 << 2 << 0 << 4 << 3;
    QTest::newRow("31 days from Saturday") << 2020 << 8 << 6 << 6 << 5;
    QTest::newRow("30 days from Friday") << 2023 << 9 << 5 << 5 << 4;
}

void MonthRecordsTest::gridRows()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, firstWeekday);
    QFETCH(int, weekRows);
    QFETCH(int, lastWeekRow);
    computeMonth(year, month);
    const CalendarState& s = calendarState();
    QCOMPARE(s.monthFirstWeekday, firstWeekday);
    const DayInfo& last = s.monthDays[static_cast<int>(s.monthDayCount) - 1];
    QCOMPARE(last.weekRows, weekRows);
    QCOMPARE(last.weekRow, lastWeekRow);
}

void MonthRecordsTest::refusedYears_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::newRow("before -4713") << -4714 << 1;
    QTest::newRow("after 9999") << 10000 << 1;
    QTest::newRow("month 0") << 2024 << 0;
    QTest::newRow("month 13") << 2024 << 13;
}

void MonthRecordsTest::refusedYears()
{
    QFETCH(int, year);
    QFETCH(int, month);
    computeMonth(2024, 2);
    const int before = calendarState().monthDays[0].dayNumber;
    computeMonth(year, month);
    QCOMPARE(calendarState().monthDays[0].dayNumber, before);
    QCOMPARE(calendarState().monthDayCount, 29.0);
}

void MonthRecordsTest::extremeYears_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::newRow("-4713 January") << -4713 << 1;
    QTest::newRow("-4713 December") << -4713 << 12;
    QTest::newRow("9999 December") << 9999 << 12;
}

void MonthRecordsTest::extremeYears()
{
    QFETCH(int, year);
    QFETCH(int, month);
    computeMonth(year, month);
    const CalendarState& s = calendarState();
    QVERIFY(s.monthDayCount >= 28 && s.monthDayCount <= 31);
    QVERIFY(s.monthFirstWeekday >= 0 && s.monthFirstWeekday <= 6);
    for (int i = 0; i < static_cast<int>(s.monthDayCount); ++i) {
        const DayInfo& r = s.monthDays[i];
        QCOMPARE(r.year, year);
        QVERIFY(r.lunarDay >= 1 && r.lunarDay <= 30);
        QVERIFY(!r.lunarMonthName.empty());
        QCOMPARE(r.dayStemBranch.size(), std::size_t(6));
    }
}

void MonthRecordsTest::yearCycles_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("text");
    QTest::newRow("2024") << 2024 << u"甲辰年【龙年】"_qs;
    QTest::newRow("1 BC") << -1 << u"庚申年【猴年】"_qs;
    QTest::newRow("AD 1") << 1 << u"辛酉年【鸡年】"_qs;
    QTest::newRow("1984") << 1984 << u"甲子年【鼠年】"_qs;
}

void MonthRecordsTest::yearCycles()
{
    QFETCH(int, year);
    QFETCH(QString, text);
    QCOMPARE(q(yearCycleText(year)), text);
}

void MonthRecordsTest::officers_data()
{
    QTest::addColumn<QString>("monthBranch");
    QTest::addColumn<QString>("dayBranch");
    QTest::addColumn<QString>("officer");
    QTest::newRow("same branch") << u"寅"_qs << u"寅"_qs << u"建"_qs;
    QTest::newRow("one ahead") << u"寅"_qs << u"卯"_qs << u"除"_qs;
    QTest::newRow("one behind") << u"寅"_qs << u"丑"_qs << u"闭"_qs;
    QTest::newRow("亥 month, 子 day") << u"亥"_qs << u"子"_qs << u"除"_qs;
    QTest::newRow("day not a branch") << u"寅"_qs << u"甲"_qs << QString();
    QTest::newRow("empty day") << u"寅"_qs << QString() << QString();
}

void MonthRecordsTest::officers()
{
    QFETCH(QString, monthBranch);
    QFETCH(QString, dayBranch);
    QFETCH(QString, officer);
    QCOMPARE(q(dayOfficer(monthBranch.toStdString(), dayBranch.toStdString())), officer);
}

void MonthRecordsTest::eras_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("names");
    QTest::newRow("1912") << 1912 << u"[近、现代]中华民国  民国元年"_qs;
    QTest::newRow("1948") << 1948 << u"[近、现代]中华民国  民国37年"_qs;
    QTest::newRow("1949") << 1949 << u"[当代]中国  公历纪元1949年"_qs;
    QTest::newRow("2024") << 2024 << u"[当代]中国  公历纪元2024年"_qs;
    QTest::newRow("1911") << 1911 << u"[清]恭宗 溥仪 宣统3年"_qs;
    QTest::newRow("1644, two dynasties")
        << 1644 << u"[明]思宗 朱由检 崇祯17年;[清]世祖 福临 顺治元年"_qs;
    QTest::newRow("627") << 627 << u"[唐]太宗 李世民 贞观元年"_qs;
    QTest::newRow("841 BC") << -841 << u"[西周]厉王 姬胡 37年;[西周]共和  共和元年"_qs;
    QTest::newRow("221 BC") << -221 << u"[秦]秦王政 嬴政 26年"_qs;
    QTest::newRow("2070 BC, the first year") << -2070 << u"[夏]夏  元年"_qs;
    QTest::newRow("before the table") << -2071 << QString();
}

void MonthRecordsTest::eras()
{
    QFETCH(int, year);
    QFETCH(QString, names);
    QCOMPARE(q(eraNames(year)), names);
}

void MonthRecordsTest::beijingMeridianMarks_data()
{
    QTest::addColumn<QList<int>>("date");
    QTest::addColumn<QString>("mark");
    // Instants minutes after midnight at UT+8 fall on the day before in
    // Beijing local mean time, which set the days of 1912-1928.
    QTest::newRow("new year 1916") << QList<int>{1916, 2, 3} << u"朔 23:50:56"_qs;
    QTest::newRow("1914-11-17") << QList<int>{1914, 11, 17} << u"朔 23:47:22"_qs;
    QTest::newRow("1920-11-10") << QList<int>{1920, 11, 10} << u"朔 23:50:29"_qs;
    QTest::newRow("小寒 1912") << QList<int>{1912, 1, 6} << u"小寒 23:53:09"_qs;
    QTest::newRow("寒露 1912") << QList<int>{1912, 10, 8} << u"寒露 23:52:22"_qs;
    QTest::newRow("大雪 1917") << QList<int>{1917, 12, 7} << u"大雪 23:46:39"_qs;
    QTest::newRow("白露 1927") << QList<int>{1927, 9, 8} << u"白露 23:51:05"_qs;
    QTest::newRow("夏至 1928") << QList<int>{1928, 6, 21} << u"夏至 23:52:03"_qs;
}

void MonthRecordsTest::beijingMeridianMarks()
{
    QFETCH(QList<int>, date);
    QFETCH(QString, mark);
    const DayInfo& r = dayOf(date[0], date[1], date[2]);
    const QString got =
        r.phaseName.empty() ? q(r.termName + " " + r.termTime) : q(r.phaseName + " " + r.phaseTime);
    QCOMPARE(got, mark);
    QCOMPARE(q(r.instantTimeName), u"北京地方时"_qs);
    // The day after shows no such mark.
    const DayInfo& next = dayOf(date[0], date[1], date[2] + 1);
    QVERIFY(next.phaseName.empty() || next.phaseName != r.phaseName);
    QVERIFY(next.termName.empty());
}

void MonthRecordsTest::marksOnTheCalendarsDays()
{
    // Every new moon and solar term marked on the day that the calendar
    // begins the month or places the term on, before, within and after the
    // years of the Beijing meridian; times outside them are UT+8.
    QStringList wrong;
    for (int year = 1905; year <= 1935; ++year)
        for (int month = 1; month <= 12; ++month) {
            computeMonth(year, month);
            const auto& state = calendarState();
            for (int n = 0; n < int(state.monthDayCount); ++n) {
                const DayInfo& r = state.monthDays[std::size_t(n)];
                const bool newMoon = r.phaseName == "朔";
                const bool meridian = year >= 1912 && year <= 1928;
                const bool named = !r.instantTimeName.empty();
                const bool marked = newMoon || !r.termName.empty();
                if (newMoon != (r.lunarDay == 1) || r.termName != r.tableTermName ||
                    (marked && named != meridian))
                    wrong << u"%1-%2-%3"_qs.arg(year).arg(month).arg(r.day);
            }
        }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u' ')));
}

QTEST_GUILESS_MAIN(MonthRecordsTest)
#include "MonthRecordsTest.moc"
