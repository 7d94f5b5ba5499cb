#include "calendar/window/TrueSolarTime.h"
#include "calendar/AstronomicalCore.h"

#include <QTest>

using namespace calendar_window;

namespace
{

constexpr double kDegree = 3.14159265359 / 180;

} // namespace

class TrueSolarTimeTest : public QObject
{
    Q_OBJECT
  private Q_SLOTS:
    void equationOfTimeExtremes_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<double>("minutes");
        QTest::newRow("mid-February") << 2 << 11 << -14.2;
        QTest::newRow("early November") << 11 << 3 << 16.4;
        QTest::newRow("mid-April, near zero") << 4 << 15 << 0.0;
    }
    void equationOfTimeExtremes()
    {
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(double, minutes);
        const double d = zongpu::calendar::julianDay(2024, month, day) - 2451545;
        const double t = (d + zongpu::calendar::deltaTDays(d)) / 36525;
        QVERIFY2(std::abs(equationOfTime(t) * 1440 - minutes) < 0.25,
                 qPrintable(QString::number(equationOfTime(t) * 1440)));
    }

    void normalizedAngles()
    {
        const double pi = 3.141592653589793;
        QCOMPARE(normalizeAngleSigned(3 * pi / 2), -pi / 2);
        QCOMPARE(normalizeAngleSigned(-3 * pi / 2), pi / 2);
        QVERIFY(std::abs(normalizeAngleSigned(-pi) - pi) < 1e-12);
        QCOMPARE(parseClockText("10:30:36"), 10.51);
    }

    void localTimeOfLongitudes()
    {
        // 2024-04-15 12:00 Beijing time; the equation of time is near zero.
        const double d = universalDayNumber(2024, 4, 15, 12);
        const std::string at120 = trueSolarTimeText(d, -120 * kDegree);
        QVERIFY2(at120 >= "11:59:00" && at120 <= "12:01:00", at120.c_str());
        const std::string at90 = trueSolarTimeText(d, -90 * kDegree);
        QVERIFY2(at90 >= "09:59:00" && at90 <= "10:01:00", at90.c_str());
        // Year −1 is the astronomical year 0.
        QCOMPARE(universalDayNumber(-1, 3, 1, 0),
                 zongpu::calendar::julianDay(0, 3, 1) - 2451545.3333333335);
    }
};

QTEST_GUILESS_MAIN(TrueSolarTimeTest)
#include "TrueSolarTimeTest.moc"
