/*
 * Checks the festival texts and holiday flag that the calendar fills into each day's record. Real
 * dates go through dayOf, which computes the whole month before its day is read, and the three
 * festival fields are compared as full strings in which each entry ends in a space. The
 * leap-month, nine-day and year-end checks instead fill a DayInfo by hand and call lunarFestivals
 * directly, setting the day counters they do not exercise to -1.
 */
#include "calendar/Festivals.h"
#include "calendar/CalendarState.h"
#include "calendar/MonthRecords.h"

#include "CalendarTestDates.h"

#include <QTest>

using namespace zongpu::calendar;

class FestivalsTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    // The calendar state is reset before every test so that month results from one row never feed
    // into the next.
    void init() { resetCalendarState(); }
    void days_data();
    void days();
    void leapMonthHasNoLunarDateFestival();
    void nineDayPeriods();
    void yearEndOnDay29();
};

void FestivalsTest::days_data()
{
    QTest::addColumn<QList<int>>("date");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("c");
    QTest::addColumn<int>("holiday");
    // Columns a, b and c hold the three festival fields and holiday holds the flag: 2024-10-01
    // shows 国庆节 in a with the holiday set, while 1948-10-01 keeps the same c text but has no 国庆节
    // and no holiday.
    QTest::newRow("2024-10-01") << QList<int>{2024, 10, 1} << u"国庆节 "_qs << QString()
                                << u"世界音乐日 国际老人节 "_qs << 1;
    QTest::newRow("1948-10-01 before the range")
        << QList<int>{1948, 10, 1} << QString() << QString() << u"世界音乐日 国际老人节 "_qs << 0;
    // 1800-01-01 keeps only its nine-day text, while the next row shows 愚人节 still present in 1800.
    QTest::newRow("1800-01-01 before 1850")
        << QList<int>{1800, 1, 1} << QString() << QString() << u"二九第2天 "_qs << 0;
    QTest::newRow("1800-04-01 range from 1564")
        << QList<int>{1800, 4, 1} << QString() << u"愚人节 "_qs << QString() << 0;
    // Festivals keyed to weekdays: 2023-09-24 is both the fourth and the last Sunday of September,
    // so it carries festivals of both kinds across b and c.
    QTest::newRow("2023-09-24 fourth and last Sunday")
        << QList<int>{2023, 9, 24} << QString() << u"世界海事日 "_qs << u"国际聋人节 世界儿童日 "_qs
        << 0;
    QTest::newRow("2024-05-12 second Sunday")
        << QList<int>{2024, 5, 12} << QString() << u"国际母亲节 国际护士节 "_qs << QString() << 0;
    QTest::newRow("2024-01-28 last Sunday")
        << QList<int>{2024, 1, 28} << QString() << u"世界麻风日 "_qs << u"五九第2天 "_qs << 0;
    QTest::newRow("2024-06-16 third Sunday")
        << QList<int>{2024, 6, 16} << QString() << u"国际父亲节 "_qs << QString() << 0;
    QTest::newRow("2024-11-28 fourth Thursday")
        << QList<int>{2024, 11, 28} << QString() << u"感恩节 "_qs << QString() << 0;
    QTest::newRow("2024-02-09 year end")
        << QList<int>{2024, 2, 9} << u"除夕 "_qs << QString() << u"六九第5天 "_qs << 1;
    QTest::newRow("2024-02-10 spring festival")
        << QList<int>{2024, 2, 10} << u"春节 "_qs << QString() << u"国际气象节 六九第6天 "_qs << 1;
    QTest::newRow("2024-02-02 little new year")
        << QList<int>{2024, 2, 2} << QString() << u"世界湿地日 小年 "_qs << u"五九第7天 "_qs << 0;
    QTest::newRow("2024-04-04 清明")
        << QList<int>{2024, 4, 4} << u"清明 "_qs << QString() << QString() << 1;
    // The solstice itself is marked [一九] and the next day counts 一九第2天; day 80 after it,
    // 2024-03-11, ends the series with 九九第9天.
    QTest::newRow("2023-12-22 winter solstice")
        << QList<int>{2023, 12, 22} << QString() << u"冬至 [一九] "_qs << QString() << 0;
    QTest::newRow("2023-12-23") << QList<int>{2023, 12, 23} << QString() << QString()
                                << u"一九第2天 "_qs << 0;
    QTest::newRow("2024-03-11 day 80") << QList<int>{2024, 3, 11} << QString()
                                       << u"春龙节(龙抬头) "_qs << u"九九第9天 畲族会亲节 "_qs << 0;
    QTest::newRow("2024-07-15 初伏")
        << QList<int>{2024, 7, 15} << QString() << u"初伏 "_qs << QString() << 0;
    QTest::newRow("2024-07-25 中伏")
        << QList<int>{2024, 7, 25} << QString() << u"中伏 "_qs << QString() << 0;
    QTest::newRow("2024-08-14 末伏")
        << QList<int>{2024, 8, 14} << QString() << u"末伏 "_qs << QString() << 0;
    QTest::newRow("2024-06-10 端午节")
        << QList<int>{2024, 6, 10} << u"端午节 "_qs << QString() << QString() << 1;
    // 元宵节 sits in a and 上元节 in b, yet the holiday flag stays 0.
    QTest::newRow("2024-02-24 元宵节") << QList<int>{2024, 2, 24} << u"元宵节 "_qs << u"上元节 "_qs
                                       << u"八九第2天 壮族歌墟节 苗族踩山节 达斡尔族卡钦 "_qs << 0;
    QTest::newRow("2023-02-21 二月初二")
        << QList<int>{2023, 2, 21} << QString() << u"春龙节(龙抬头) "_qs
        << u"七九第8天 畲族会亲节 "_qs << 0;
    QTest::newRow("2024-01-18 十二初八")
        << QList<int>{2024, 1, 18} << QString() << u"[四九] 腊八节 "_qs << QString() << 0;
}

void FestivalsTest::days()
{
    QFETCH(QList<int>, date);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, c);
    QFETCH(int, holiday);
    const DayInfo& r = dayOf(date[0], date[1], date[2]);
    QCOMPARE(q(r.festivalA), a);
    QCOMPARE(q(r.festivalB), b);
    QCOMPARE(q(r.festivalC), c);
    QCOMPARE(r.holiday, holiday);
}

void FestivalsTest::leapMonthHasNoLunarDateFestival()
{
    for (int day : {23, 29}) { // 闰二月初二 and 初八 of 2023
        // Compare 2023-02-21, 二月初二 of the ordinary month, which has 春龙节 and 畲族会亲节. The same lunar
        // dates in the leap month get neither the lunar-date festival nor any ethnic festival
        // text.
        const DayInfo& r = dayOf(2023, 3, day);
        QCOMPARE(q(r.leapMark), u"闰"_qs);
        QVERIFY(!q(r.festivalB).contains(u"春龙节"_qs));
        QVERIFY(!q(r.festivalC).contains(u"族"_qs));
    }
}

void FestivalsTest::nineDayPeriods()
{
    // Every day 0 to 80 after the solstice carries exactly one nine-day text.
    DayInfo r;
    // n runs to 81 to check that the text stops after day 80. Days 72 to 80, where n / 9 is 8,
    // read 九九 and so hold two 九.
    for (int n = 0; n <= 81; ++n) {
        r = DayInfo{};
        r.daysFromWinterSolstice = n;
        // The other day counters are set to -1 so that only the winter-solstice count drives the
        // texts.
        r.daysFromSummerSolstice = r.daysFromAutumnStart = r.daysFromGrainInEar =
            r.daysFromSlightHeat = -1;
        lunarFestivals(r);
        const QString all = q(r.festivalB + r.festivalC);
        QCOMPARE(all.count(u'九'), n <= 80 ? 1 + (n / 9 == 8 ? 1 : 0) : 0);
    }
}

void FestivalsTest::yearEndOnDay29()
{
    DayInfo r;
    // In a twelfth month of 29 days followed by 正月, its 廿九 is the last day, so it becomes 除夕 and a
    // holiday.
    r.lunarMonthName = "十二";
    r.nextLunarMonthName = "正";
    r.lunarMonthLength = 29;
    r.daysFromWinterSolstice = r.daysFromSummerSolstice = r.daysFromAutumnStart = -1;
    r.daysFromGrainInEar = r.daysFromSlightHeat = -1;
    r.lunarDayName = "廿九";
    lunarFestivals(r);
    QCOMPARE(q(r.festivalA), u"除夕 "_qs);
    QCOMPARE(r.holiday, 1);
    // The record is cleared, and with 30 days the same 廿九 is not the year end, so it gets neither
    // the text nor the holiday.
    r = DayInfo{};
    r.lunarMonthName = "十二";
    r.nextLunarMonthName = "正";
    r.lunarMonthLength = 30;
    r.lunarDayName = "廿九";
    r.daysFromWinterSolstice = r.daysFromSummerSolstice = r.daysFromAutumnStart = -1;
    r.daysFromGrainInEar = r.daysFromSlightHeat = -1;
    lunarFestivals(r);
    QCOMPARE(q(r.festivalA), QString());
    QCOMPARE(r.holiday, 0);
}

QTEST_GUILESS_MAIN(FestivalsTest)
#include "FestivalsTest.moc"
