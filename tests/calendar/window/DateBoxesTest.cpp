#include "calendar/window/DateBoxes.h"
#include "calendar/window/BeijingClock.h"
#include "calendar/window/MonthGrid.h"
#include "platform/text/ByteText.h"

#include <QTest>

using namespace calendar_window;

class DateBoxesTest : public QObject
{
    Q_OBJECT
  private Q_SLOTS:
    void boxNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("minus only") << "-" << 0;
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("negative") << "-4713" << -4713;
        QTest::newRow("fraction cut toward zero") << "-2.7" << -2;
        QTest::newRow("huge") << "99999999999999999999" << 1000000000;
        QTest::newRow("huge negative")
            << QStringLiteral("-1") + QString(400, QLatin1Char('9')) << -1000000000;
        QTest::newRow("exponent") << "1e300" << 0;
        QTest::newRow("small exponent") << "2e3" << 0;
        QTest::newRow("hexadecimal") << "0x7D0" << 0;
        QTest::newRow("infinity") << "inf" << 0;
        QTest::newRow("not a number") << "nan" << 0;
        QTest::newRow("trailing letters") << "12abc" << 0;
        QTest::newRow("point only") << "." << 0;
        QTest::newRow("plus and point") << "+5." << 5;
        QTest::newRow("blanks around") << " 386 " << 386;
    }
    void boxNumbers()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        QCOMPARE(dateBoxNumber(text.toStdString()), number);
    }

    void dayLists_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("last");
        QTest::newRow("1900-2") << "1900"
                                << "2" << 28 << 28;
        QTest::newRow("2000-2") << "2000"
                                << "2" << 29 << 29;
        QTest::newRow("1500-2") << "1500"
                                << "2" << 29 << 29;
        QTest::newRow("-1-2") << "-1"
                              << "2" << 29 << 29;
        QTest::newRow("-2-2") << "-2"
                              << "2" << 28 << 28;
        QTest::newRow("1582-10") << "1582"
                                 << "10" << 21 << 31;
        QTest::newRow("1583-10") << "1583"
                                 << "10" << 31 << 31;
        QTest::newRow("2024-11") << "2024"
                                 << "11" << 30 << 30;
        QTest::newRow("month 02 as text") << "2024"
                                          << "02" << 0 << 0;
        QTest::newRow("month 13") << "2024"
                                  << "13" << 0 << 0;
    }
    void dayLists()
    {
        QFETCH(QString, year);
        QFETCH(QString, month);
        QFETCH(int, count);
        QFETCH(int, last);
        const auto days = dayListItems(year.toStdString(), month.toStdString());
        QCOMPARE(int(days.size()), count);
        if (count)
            QCOMPARE(days.back(), last);
    }

    void october1582SkipsTheGap()
    {
        const auto days = dayListItems("1582", "10");
        QCOMPARE(days[3], 4);
        QCOMPARE(days[4], 15);
    }

    void yearListHasNoYearZero()
    {
        const auto years = yearItems();
        QCOMPARE(int(years.size()), 14712);
        QCOMPARE(years.front(), -4713);
        QCOMPARE(years.back(), 9999);
        QVERIFY(std::find(years.begin(), years.end(), 0) == years.end());
    }

    void steps_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<bool>("byMonth");
        QTest::addColumn<bool>("next");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("newYear");
        QTest::addColumn<int>("newMonth");
        QTest::newRow("year -1 → 1") << -1 << 5 << false << true << true << 1 << 5;
        QTest::newRow("year 1 → -1") << 1 << 5 << false << false << true << -1 << 5;
        QTest::newRow("December -1 → January 1") << -1 << 12 << true << true << true << 1 << 1;
        QTest::newRow("January 1 → December -1") << 1 << 1 << true << false << true << -1 << 12;
        QTest::newRow("year after 9999") << 9999 << 3 << false << true << false << 9999 << 3;
        QTest::newRow("year 9998 → 9999") << 9998 << 3 << false << true << true << 9999 << 3;
        QTest::newRow("year before -4713") << -4713 << 3 << false << false << false << -4713 << 3;
        QTest::newRow("month after December 9999")
            << 9999 << 12 << true << true << false << 9999 << 12;
        QTest::newRow("month before January -4713")
            << -4713 << 1 << true << false << false << -4713 << 1;
        QTest::newRow("November 9999 → December")
            << 9999 << 11 << true << true << true << 9999 << 12;
    }
    void steps()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(bool, byMonth);
        QFETCH(bool, next);
        QFETCH(bool, changed);
        QFETCH(int, newYear);
        QFETCH(int, newMonth);
        const DateStep s = byMonth ? stepMonth(year, month, next) : stepYear(year, month, next);
        QCOMPARE(s.changed, changed);
        if (changed) {
            QCOMPARE(s.year, newYear);
            QCOMPARE(s.month, newMonth);
        } else
            QVERIFY(s.message == (next ? kTooLateMessage : kTooEarlyMessage));
    }

    void shownMonths_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("shownYear");
        QTest::addColumn<int>("shownMonth");
        QTest::addColumn<QString>("message");
        const QString early = QString::fromUtf8(kTooEarlyMessage.data(), kTooEarlyMessage.size());
        const QString late = QString::fromUtf8(kTooLateMessage.data(), kTooLateMessage.size());
        QTest::newRow("13 in -1") << -1 << 13 << 1 << 1 << QString();
        QTest::newRow("0 in 1") << 1 << 0 << -1 << 12 << QString();
        QTest::newRow("10000") << 10000 << 5 << 9999 << 5 << QString();
        QTest::newRow("-5000") << -5000 << 5 << -4713 << 5 << QString();
        QTest::newRow("0 in -4713 stays in January") << -4713 << 0 << -4713 << 1 << early;
        QTest::newRow("0 in -5000 stays in January") << -5000 << 0 << -4713 << 1 << early;
        QTest::newRow("13 in 9999 stays in December") << 9999 << 13 << 9999 << 12 << late;
        QTest::newRow("13 in 12000") << 12000 << 13 << 9999 << 12 << late;
        QTest::newRow("0 in 9999") << 9999 << 0 << 9998 << 12 << QString();
        QTest::newRow("13 in -4713") << -4713 << 13 << -4712 << 1 << QString();
        QTest::newRow("plain") << 2024 << 2 << 2024 << 2 << QString();
    }
    void shownMonths()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, shownYear);
        QFETCH(int, shownMonth);
        QFETCH(QString, message);
        const ShownMonth s = calendar_window::shownMonth(year, month);
        QCOMPARE(s.year, shownYear);
        QCOMPARE(s.month, shownMonth);
        QCOMPARE(QString::fromUtf8(s.message.data(), qsizetype(s.message.size())), message);
    }

    void weekdayHeaders()
    {
        QCOMPARE(QString::fromStdString(weekdayHeader(1)), QStringLiteral("星 期 日"));
        QCOMPARE(QString::fromStdString(weekdayHeader(7)), QStringLiteral("星 期 六"));
        QVERIFY(weekdayHeader(0).empty());
        QVERIFY(weekdayHeader(8).empty());
    }

    void hitTest_data()
    {
        // Board 451 × 312: cells 64 × 47; the month starts on a Saturday.
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("day");
        QTest::newRow("band") << 400 << 30 << 0;
        QTest::newRow("first day") << 390 << 31 << 1;
        QTest::newRow("empty cell before") << 10 << 40 << 0;
        QTest::newRow("last pixel of a cell") << 63 << 77 << 2;
        QTest::newRow("first pixel of the next cell") << 64 << 77 << 3;
        QTest::newRow("past the last column") << 449 << 77 << 0;
        QTest::newRow("sixth row") << 65 << 300 << 31;
        QTest::newRow("after the last day") << 200 << 300 << 0;
    }
    void hitTest()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, day);
        const MonthGrid grid = monthGrid(451, 312, 6, 31);
        QCOMPARE(grid.cellWidth, 64);
        QCOMPARE(grid.cellHeight, 47);
        QCOMPARE(dayAt(grid, x, y), day);
    }

    void lunarLines_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("festivalA");
        QTest::addColumn<QString>("festivalB");
        QTest::addColumn<QString>("lunarDay");
        QTest::addColumn<QString>("line");
        QTest::addColumn<uint>("labelColour");
        QTest::newRow("plain day") << ""
                                   << ""
                                   << ""
                                   << ""
                                   << "初五"
                                   << "初五" << 0x000000u;
        QTest::newRow("new moon, term, first day") << "朔"
                                                   << "冬至"
                                                   << ""
                                                   << ""
                                                   << "初一"
                                                   << "●◆十一月" << 0x9000ffu;
        QTest::newRow("festival on the first day") << "朔"
                                                   << ""
                                                   << "春节 "
                                                   << ""
                                                   << "初一"
                                                   << "●春节" << 0xff0000u;
        QTest::newRow("class B festival") << ""
                                          << ""
                                          << ""
                                          << "腊八节 "
                                          << "初八"
                                          << "腊八节" << 0x0000ffu;
        QTest::newRow("cut at ten bytes") << "望"
                                          << ""
                                          << "元宵节 国际妇女节 "
                                          << ""
                                          << "十五"
                                          << "○元宵节 " << 0xff0000u;
        QTest::newRow("exactly ten bytes") << "上弦"
                                           << "清明"
                                           << "清明节 "
                                           << ""
                                           << "初八"
                                           << "∪◆清明节" << 0xff0000u;
    }
    void lunarLines()
    {
        QFETCH(QString, phase);
        QFETCH(QString, term);
        QFETCH(QString, festivalA);
        QFETCH(QString, festivalB);
        QFETCH(QString, lunarDay);
        QFETCH(QString, line);
        QFETCH(uint, labelColour);
        zongpu::calendar::DayInfo d;
        d.phaseName = phase.toStdString();
        d.termName = term.toStdString();
        d.festivalA = festivalA.toStdString();
        d.festivalB = festivalB.toStdString();
        d.lunarDayName = lunarDay.toStdString();
        d.lunarMonthName = "十一";
        d.lunarMonthLength = 30;
        const LunarLine l = lunarLine(d);
        QCOMPARE(QString::fromStdString(l.line), line);
        QCOMPARE(l.labelColour, labelColour);
        QVERIFY(text::byteLength(l.line) <= 10);
        QCOMPARE(l.phaseColour, phase == QStringLiteral("朔") ? 0x505000u : 0xf0b000u);
    }

    void beijingTimeIsUtcPlusEight()
    {
        // 2024-02-29 16:30:05 UTC.
        const ClockTime t = beijingTime(1709224205);
        QCOMPARE(t.year, 2024);
        QCOMPARE(t.month, 3);
        QCOMPARE(t.day, 1);
        QCOMPARE(t.hour, 0);
        QCOMPARE(t.minute, 30);
        QCOMPARE(t.second, 5);
    }
};

QTEST_GUILESS_MAIN(DateBoxesTest)
#include "DateBoxesTest.moc"
