// Every Qing month of the DILA export against the calendar: first day,
// number and leap flag.
#include "calendar/LunarCalendarRules.h"

#include "CalendarTestDates.h"

#include <QFile>
#include <QTest>

#include <map>

using namespace zongpu::calendar;

namespace
{

QString dataFolder()
{
    return qEnvironmentVariable("ZONGPU_SOURCE_DIR") + u"/../shared/data/calendar/dila-time"_qs;
}

std::vector<QStringList> rows(const QString& path)
{
    std::vector<QStringList> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    f.readLine(); // heading
    while (!f.atEnd())
        out.push_back(QString::fromUtf8(f.readLine()).chopped(1).split(u'\t'));
    return out;
}

struct Month {
    int number = 0;
    bool leap = false;
    bool opens = false; // from the row that opens the month
};

int monthNumber(const std::string& name)
{
    static const std::map<std::string, int> numbers = {
        {"正", 1}, {"二", 2}, {"三", 3}, {"四", 4},  {"五", 5},    {"六", 6},
        {"七", 7}, {"八", 8}, {"九", 9}, {"十", 10}, {"十一", 11}, {"十二", 12}};
    const auto it = numbers.find(name);
    return it == numbers.end() ? 0 : it->second;
}

} // namespace

class RecordedMonthsTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void everyQingMonth();
};

void RecordedMonthsTest::everyQingMonth()
{
    const auto eras = rows(dataFolder() + u"/eras.tsv"_qs);
    const auto months = rows(dataFolder() + u"/months.tsv"_qs);
    if (eras.empty() || months.empty())
        QSKIP("the DILA export is not beside the project");
    std::map<QString, QString> dynastyOfEra;
    for (const QStringList& e : eras)
        if (e.size() > 2)
            dynastyOfEra[e[0]] = e[2];
    // One record per first day, from the Qing court's calendar (not the
    // Southern Ming's); a month split by an era change keeps the label of the
    // row that opens it (1908-10-25 is 十, not 十二).
    const int qingFrom = dayNumberOf(1644, 5, 1) + 2451545;
    const int qingUntil = dayNumberOf(1912, 2, 18) + 2451545;
    std::map<int, Month> recorded;
    for (const QStringList& m : months) {
        if (m.size() < 10 || m[9] != u"S"_qs || dynastyOfEra[m[0]] != u"清"_qs)
            continue;
        const int start = m[6].toInt() - m[8].toInt() + 1;
        const bool opens = m[8].toInt() == 1;
        if (start < qingFrom || start >= qingUntil)
            continue;
        auto it = recorded.find(start);
        if (it != recorded.end() && (!opens || it->second.opens))
            continue;
        recorded[start] = {m[2].toInt(), m[3].toInt() != 0, opens};
    }
    QVERIFY(recorded.size() > 3300);
    int differ = 0;
    LunarYear ly;
    for (const auto& [jd, month] : recorded) {
        const int d = jd - 2451545;
        if (d < ly.term(1) || d >= ly.term(25))
            layoutLunarYear(d, ly);
        int s = 1;
        while (s < 14 && ly.newMoon(s + 1) <= d)
            ++s;
        const bool same = ly.newMoon(s) == d && monthNumber(ly.monthName(s)) == month.number &&
                          (ly.leapSlot == s) == month.leap;
        if (!same && ++differ <= 10)
            qWarning("JD %d: recorded %s%d, calendar %s%s from JD %d", jd, month.leap ? "闰" : "",
                     month.number, ly.leapSlot == s ? "闰" : "", ly.monthName(s).c_str(),
                     ly.newMoon(s) + 2451545);
    }
    QCOMPARE(differ, 0);
}

QTEST_GUILESS_MAIN(RecordedMonthsTest)
#include "RecordedMonthsTest.moc"
