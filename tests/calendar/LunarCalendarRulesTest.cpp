#include "calendar/LunarCalendarRules.h"

#include "calendar/CorrectionTables.h"

#include "CalendarTestDates.h"

#include <QTest>

using namespace zongpu::calendar;

class LunarCalendarRulesTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void eventDays_data();
    void eventDays();
    void astronomicalFrom1960();
    void monthNames_data();
    void monthNames();
    void newYearDays_data();
    void newYearDays();
    void layoutEnclosesDay_data();
    void layoutEnclosesDay();
    void historicalMonths_data();
    void historicalMonths();
    void correctedRegime_data();
    void correctedRegime();
    void beijingMeridianBefore1929_data();
    void beijingMeridianBefore1929();
    void solarTermsAtBeijingMeridian_data();
    void solarTermsAtBeijingMeridian();
};

void LunarCalendarRulesTest::eventDays_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("expected");
    QTest::newRow("2000 winter solstice") << 355.0 << u"气"_qs << 355;
    QTest::newRow("2000-01-07 new moon") << 0.0 << u"朔"_qs << 6;
    QTest::newRow("other kind is new moon") << 0.0 << u"x"_qs << 6;
    QTest::newRow("lead of 14 days in 1959")
        << double(dayNumberOf(1959, 12, 15)) << u"朔"_qs << dayNumberOf(1959, 11, 30);
    QTest::newRow("-103-01-23 moved")
        << double(dayNumberOf(-103, 1, 20)) << u"朔"_qs << dayNumberOf(-103, 1, 24);
    QTest::newRow("-103-01-23 moved, later x")
        << double(dayNumberOf(-103, 1, 30)) << u"朔"_qs << dayNumberOf(-103, 1, 24);
}

void LunarCalendarRulesTest::eventDays()
{
    QFETCH(double, x);
    QFETCH(QString, kind);
    QFETCH(int, expected);
    QCOMPARE(termOrNewMoonDay(x, kind.toStdString()), expected);
}

void LunarCalendarRulesTest::astronomicalFrom1960()
{
    const int x = dayNumberOf(1960, 1, 10);
    const double n = std::floor((x + 2451545.0 + 14 - 2451551) / 29.5306);
    QCOMPARE(termOrNewMoonDay(x, "朔"),
             static_cast<int>(std::floor(newMoonHigh(n * kTwoPi) + 0.5)));
    const double m = std::floor((x + 2451545.0 + 7 - 2451259) / 365.2422 * 24);
    QCOMPARE(termOrNewMoonDay(x, "气"),
             static_cast<int>(std::floor(solarTermHigh(m * kPi / 12) + 0.5)));
}

void LunarCalendarRulesTest::monthNames_data()
{
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("leapSlot");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("2017, leap 6") << dayNumberOf(2017, 6, 15) << 9
                                  << u"十一 十二 正 二 三 四 五 六 六 七 八 九 十 十一"_qs.split(
                                         u' ');
    QTest::newRow("2020, leap 4") << dayNumberOf(2020, 6, 15) << 7
                                  << u"十一 十二 正 二 三 四 四 五 六 七 八 九 十 十一"_qs.split(
                                         u' ');
    QTest::newRow("2023, leap 2") << dayNumberOf(2023, 6, 15) << 5
                                  << u"十一 十二 正 二 二 三 四 五 六 七 八 九 十 十一"_qs.split(
                                         u' ');
    QTest::newRow("from the 2032 solstice")
        << dayNumberOf(2033, 1, 15) << 0
        << u"十一 十二 正 二 三 四 五 六 七 八 九 十 十一 十二"_qs.split(u' ');
    QTest::newRow("-500, ancient")
        << dayNumberOf(-500, 6, 15) << 0
        << u"正 二 三 四 五 六 七 八 九 十 十一 十二 十三 正"_qs.split(u' ');
    QTest::newRow("-200, ancient from 十")
        << dayNumberOf(-200, 6, 15) << 0
        << u"十一 十二 正 二 三 四 五 六 七 八 九 十 十一 十二"_qs.split(u' ');
}

void LunarCalendarRulesTest::monthNames()
{
    QFETCH(int, day);
    QFETCH(int, leapSlot);
    QFETCH(QStringList, names);
    LunarYear year;
    layoutLunarYear(day, year);
    QCOMPARE(year.leapSlot, leapSlot);
    QStringList got;
    for (const std::string& name : year.monthNames)
        got << QString::fromStdString(name);
    QCOMPARE(got, names);
    for (int k = 1; k <= 14; ++k)
        QCOMPARE(year.monthLength(k), year.newMoon(k + 1) - year.newMoon(k));
}

void LunarCalendarRulesTest::newYearDays_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("expected");
    QTest::newRow("1900") << 1900 << dayNumberOf(1900, 1, 31);
    QTest::newRow("1912") << 1912 << dayNumberOf(1912, 2, 18);
    QTest::newRow("1949") << 1949 << dayNumberOf(1949, 1, 29);
    QTest::newRow("1959") << 1959 << dayNumberOf(1959, 2, 8);
    QTest::newRow("2000") << 2000 << dayNumberOf(2000, 2, 5);
    QTest::newRow("2017") << 2017 << dayNumberOf(2017, 1, 28);
    QTest::newRow("2020") << 2020 << dayNumberOf(2020, 1, 25);
    QTest::newRow("2024") << 2024 << dayNumberOf(2024, 2, 10);
    QTest::newRow("-103, normal naming") << -103 << dayNumberOf(-103, 2, 22);
}

void LunarCalendarRulesTest::newYearDays()
{
    QFETCH(int, year);
    QFETCH(int, expected);
    LunarYear ly;
    layoutLunarYear(dayNumberOf(year, 6, 15), ly);
    int first = 0;
    for (int k = 1; k <= 14 && first == 0; ++k)
        if (ly.monthName(k) == "正" && k != ly.leapSlot)
            first = ly.newMoon(k);
    QCOMPARE(first, expected);
}

void LunarCalendarRulesTest::layoutEnclosesDay_data()
{
    QTest::addColumn<int>("day");
    for (int y : {-4712, -2000, -722, -104, 618, 1645, 1911, 1959, 1960, 2100, 9999})
        QTest::addRow("%d", y) << dayNumberOf(y, 12, 25);
}

void LunarCalendarRulesTest::layoutEnclosesDay()
{
    QFETCH(int, day);
    LunarYear ly;
    layoutLunarYear(day, ly);
    QVERIFY(ly.term(1) <= day && day < ly.term(25));
    QVERIFY(ly.newMoon(1) <= ly.term(1));
    for (int k = 1; k <= 14; ++k)
        QVERIFY(ly.monthLength(k) == 29 || ly.monthLength(k) == 30);
}

// First days, names and lengths of months in the DILA Time Authority Database.
void LunarCalendarRulesTest::historicalMonths_data()
{
    QTest::addColumn<int>("jd");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("days");
    QTest::newRow("贞观1年闰三月 丁亥") << 1950180 << u"闰三"_qs << 29;
    QTest::newRow("贞观5年正月 辛卯") << 1951568 << u"正"_qs << 30;
    QTest::newRow("开元2年闰二月 甲寅") << 1981926 << u"闰二"_qs << 29;
    QTest::newRow("开元6年正月 戊午") << 1983343 << u"正"_qs << 30;
    QTest::newRow("熙宁2年正月 己酉") << 2111536 << u"正"_qs << 29;
    QTest::newRow("熙宁5年闰七月 壬子") << 2112835 << u"闰七"_qs << 29;
    QTest::newRow("绍兴2年正月 壬子") << 2134540 << u"正"_qs << 30;
    QTest::newRow("绍兴5年闰二月 乙卯") << 2135692 << u"闰二"_qs << 29;
    QTest::newRow("至元2年闰五月 乙丑") << 2183265 << u"闰五"_qs << 30;
    QTest::newRow("洪武2年正月 己酉") << 2221123 << u"正"_qs << 30;
    QTest::newRow("洪武6年正月 癸丑") << 2222570 << u"正"_qs << 30;
    QTest::newRow("万历2年正月 甲戌") << 2295984 << u"正"_qs << 29;
    QTest::newRow("万历5年闰八月 丁丑") << 2297312 << u"闰八"_qs << 29;
    QTest::newRow("康熙6年正月 丁未") << 2329943 << u"正"_qs << 30;
    QTest::newRow("乾隆5年闰六月 庚申") << 2356787 << u"闰六"_qs << 29;
    QTest::newRow("光绪2年正月 丙子") << 2406280 << u"正"_qs << 30;
    QTest::newRow("光绪5年闰三月 己卯") << 2407461 << u"闰三"_qs << 30;
    QTest::newRow("宣统1年闰二月 己酉") << 2418388 << u"闰二"_qs << 29;
    // Leap months as the Qing almanac placed them.
    QTest::newRow("顺治8年二月 辛卯") << 2324126 << u"二"_qs << 29;
    QTest::newRow("顺治8年闰二月 辛卯") << 2324155 << u"闰二"_qs << 30;
    QTest::newRow("顺治18年七月 辛丑") << 2327935 << u"七"_qs << 30;
    QTest::newRow("顺治18年闰七月 辛丑") << 2327965 << u"闰七"_qs << 29;
    QTest::newRow("顺治18年八月 辛丑") << 2327994 << u"八"_qs << 30;
    QTest::newRow("雍正5年三月 丁未") << 2351915 << u"三"_qs << 29;
    QTest::newRow("雍正5年闰三月 丁未") << 2351944 << u"闰三"_qs << 30;
}

void LunarCalendarRulesTest::historicalMonths()
{
    QFETCH(int, jd);
    QFETCH(QString, name);
    QFETCH(int, days);
    const int day = jd - 2451545;
    LunarYear ly;
    layoutLunarYear(day, ly);
    int slot = 0;
    for (int k = 1; k <= 14; ++k)
        if (ly.newMoon(k) == day)
            slot = k;
    QVERIFY(slot != 0);
    const QString leap = ly.leapSlot == slot ? u"闰"_qs : QString();
    QCOMPARE(leap + QString::fromStdString(ly.monthName(slot)), name);
    QCOMPARE(ly.monthLength(slot), days);
}

void LunarCalendarRulesTest::correctedRegime_data()
{
    QTest::addColumn<bool>("newMoons");
    QTest::newRow("new moons 619-1959") << true;
    QTest::newRow("solar terms 1645-1959") << false;
}

// Every day of the corrected regime is the low-precision day moved by the
// correction character of its position: "1" one day later, "2" one earlier.
void LunarCalendarRulesTest::correctedRegime()
{
    QFETCH(bool, newMoons);
    const std::string text = unpackTable(newMoons ? newMoonCorrections : solarTermCorrections);
    const double from = newMoons ? 1947154 : 2322140.76;
    const double period = newMoons ? 29.5306 : 365.2422 / 24;
    const double lead = newMoons ? 14 : 7;
    int moved[3] = {0, 0, 0};
    for (std::size_t p = 1; p <= text.size(); ++p) {
        const double j = from + (p - 0.5) * period;
        if (j >= 2436935) // astronomical from 1960
            break;
        double low;
        if (newMoons)
            low = newMoonLow(std::floor((j + lead - 2451551) / period) * kTwoPi);
        else
            low = solarTermLow(std::floor((j + lead - 2451259) / period) * kPi / 12);
        const int expected = static_cast<int>(std::floor(low + 0.5)) + (text[p - 1] == '1'   ? 1
                                                                        : text[p - 1] == '2' ? -1
                                                                                             : 0);
        QCOMPARE(termOrNewMoonDay(j - 2451545, newMoons ? "朔" : "气"), expected);
        ++moved[text[p - 1] - '0'];
    }
    QVERIFY(moved[1] > 0 && moved[2] > 0);
}

void LunarCalendarRulesTest::beijingMeridianBefore1929_data()
{
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("name");
    // New moons minutes after midnight at UT+8 fell on the day before at the
    // Beijing meridian (UT+7:45:40), which the calendars of 1912-1928 used.
    QTest::newRow("new year 1916") << dayNumberOf(1916, 2, 3) << u"正"_qs;
    QTest::newRow("1914-11-17") << dayNumberOf(1914, 11, 17) << u"十"_qs;
    QTest::newRow("1920-11-10") << dayNumberOf(1920, 11, 10) << u"十"_qs;
    // From 1929 the day follows UT+8.
    QTest::newRow("new year 1929") << dayNumberOf(1929, 2, 10) << u"正"_qs;
    QTest::newRow("new year 1954") << dayNumberOf(1954, 2, 3) << u"正"_qs;
}

void LunarCalendarRulesTest::beijingMeridianBefore1929()
{
    QFETCH(int, day);
    QFETCH(QString, name);
    LunarYear ly;
    layoutLunarYear(day, ly);
    int slot = 0;
    for (int k = 1; k <= 14; ++k)
        if (ly.newMoon(k) == day)
            slot = k;
    QVERIFY2(slot != 0, "no month begins on that day");
    QCOMPARE(QString::fromStdString(ly.monthName(slot)), name);
    QVERIFY(ly.leapSlot != slot);
}

void LunarCalendarRulesTest::solarTermsAtBeijingMeridian_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("expected");
    QTest::newRow("大雪 1917") << dayNumberOf(1917, 12, 1) << 24 << dayNumberOf(1917, 12, 7);
    QTest::newRow("白露 1927") << dayNumberOf(1927, 6, 15) << 18 << dayNumberOf(1927, 9, 8);
    QTest::newRow("夏至 1928") << dayNumberOf(1928, 6, 15) << 13 << dayNumberOf(1928, 6, 21);
}

void LunarCalendarRulesTest::solarTermsAtBeijingMeridian()
{
    QFETCH(int, asked);
    QFETCH(int, slot);
    QFETCH(int, expected);
    LunarYear ly;
    layoutLunarYear(asked, ly);
    QCOMPARE(ly.term(slot), expected);
}

QTEST_GUILESS_MAIN(LunarCalendarRulesTest)
#include "LunarCalendarRulesTest.moc"
