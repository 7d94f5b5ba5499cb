#include "calendar/window/Places.h"

#include <QTest>

using namespace calendar_window;

namespace
{

QString qs(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

constexpr double kDegree = 3.14159265359 / 180;

} // namespace

class PlacesTest : public QObject
{
    Q_OBJECT
  private Q_SLOTS:
    void codeValues_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<int>("value");
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("9") << "9" << 9;
        QTest::newRow("A") << "A" << 10;
        QTest::newRow("Z") << "Z" << 35;
        QTest::newRow("a") << "a" << 36;
        QTest::newRow("z") << "z" << 61;
        QTest::newRow("blank") << " " << -1;
    }
    void codeValues()
    {
        QFETCH(QString, character);
        QFETCH(int, value);
        QCOMPARE(placeCodeValue(character.toLatin1().at(0)), value);
    }

    void codeToCoordinates()
    {
        // 39°54' N, 116°23' E: "d" 39, "s" 54, "h" 43 (+73 = 116), "N" 23.
        const PlaceCoordinates c = placeCoordinates("dshN");
        QCOMPARE(c.latitude, (39 + 54.0 / 60) / 180 * 3.14159265359);
        QCOMPARE(c.longitude, -(43 + 23.0 / 60 + 73) / 180 * 3.14159265359);
        QCOMPARE(qs(angleText(c.longitude)), QStringLiteral("-116°23'"));
        QCOMPARE(qs(angleText(c.latitude)), QStringLiteral("+ 39°54'"));
    }

    void angleTexts_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<QString>("text");
        QTest::newRow("carry into degrees") << 39.999 << "+ 40°00'";
        QTest::newRow("half a minute carries") << 39.0 + 59.5 / 60 << "+ 40°00'";
        QTest::newRow("three-digit west") << 116.0 + 23.0 / 60 << "+116°23'";
        QTest::newRow("zero") << 0.0 << "+ 0°00'";
        QTest::newRow("east, one digit") << -5.5 << "- 5°30'";
    }
    void angleTexts()
    {
        QFETCH(double, degrees);
        QFETCH(QString, text);
        QCOMPARE(qs(angleText(degrees * kDegree)), text);
    }

    void areaTable()
    {
        const std::array<std::pair<const char*, int>, 32> expected{{
            {"北京市", 20},  {"福建省", 95},          {"安徽省", 121},        {"甘肃省", 98},
            {"广东省", 137}, {"广西壮族自治区", 103}, {"贵州省", 96},         {"海南省", 22},
            {"河北省", 184}, {"河南省", 176},         {"黑龙江省", 139},      {"湖北省", 116},
            {"湖南省", 137}, {"吉林省", 69},          {"江苏省", 117},        {"江西省", 110},
            {"辽宁省", 113}, {"内蒙古自治区", 115},   {"宁夏回族自治区", 26}, {"青海省", 51},
            {"山东省", 156}, {"山西省", 128},         {"陕西省", 118},        {"上海市", 20},
            {"四川省", 201}, {"天津市", 20},          {"西藏自治区", 81},     {"新疆维吾尔", 113},
            {"云南省", 144}, {"浙江省", 102},         {"重庆市", 41},         {"港澳台", 23},
        }};
        const std::array<const char*, 32> first{
            "天安门", "福州市",   "合肥市", "兰州市",     "广州市", "南宁市", "贵阳市",
            "海口市", "石家庄市", "郑州市", "哈尔滨市",   "武汉市", "长沙市", "长春市",
            "南京市", "南昌市",   "沈阳市", "呼和浩特市", "银川市", "西宁市", "济南市",
            "太原市", "西安市",   "上海市", "成都市",     "天津市", "拉萨市", "乌鲁木齐市",
            "昆明市", "杭州市",   "重庆市", "香港"};
        int total = 0;
        for (std::size_t i = 0; i < 32; ++i) {
            QCOMPARE(qs(areaNames[i]), QString::fromUtf8(expected[i].first));
            const auto items = areaItems(placeLists[i]);
            QCOMPARE(int(items.size()), expected[i].second);
            QCOMPARE(qs(placeName(items.front())), QString::fromUtf8(first[i]));
            for (const std::string& item : items) {
                QVERIFY2(item.size() > 4, item.c_str());
                for (int k = 0; k < 4; ++k)
                    QVERIFY2(placeCodeValue(item[k]) >= 0, item.c_str());
                const PlaceCoordinates c = placeCoordinates(item.substr(0, 4));
                // Every place lies within China's span of longitude and latitude.
                QVERIFY2(c.longitude < -73 * kDegree && c.longitude > -136 * kDegree, item.c_str());
                QVERIFY2(c.latitude > 3 * kDegree && c.latitude < 54 * kDegree, item.c_str());
            }
            total += int(items.size());
        }
        QCOMPARE(total, 3192);
        QCOMPARE(qs(areaItems(placeLists[31])[1]).mid(4), QStringLiteral("澳门"));
        QCOMPARE(qs(areaItems(placeLists[31])[2]).mid(4), QStringLiteral("台北市"));
    }

    void tiananmen()
    {
        const std::string code = areaItems(placeLists[0]).front().substr(0, 4);
        const PlaceCoordinates c = placeCoordinates(code);
        QCOMPARE(QStringLiteral("经纬度：") + qs(angleText(c.longitude)) + QLatin1Char(' ') +
                     qs(angleText(c.latitude)),
                 QStringLiteral("经纬度：-116°23' + 39°54'"));
    }
};

QTEST_GUILESS_MAIN(PlacesTest)
#include "PlacesTest.moc"
