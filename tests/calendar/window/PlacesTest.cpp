#include "calendar/window/Places.h"

#include <cmath>

#include <QHash>
#include <QSet>
#include <QTest>

using namespace calendar_window;

namespace
{

QString qs(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

constexpr double kDegree = 3.14159265359 / 180;

struct AreaBounds {
    const char* area;
    double south, north, west, east; // degrees, a little beyond the area
};

// Every area's limits, in the order of the area list.
constexpr std::array<AreaBounds, 32> areaBounds{{
    {"北京市", 39.3, 41.2, 115.3, 117.6},         {"福建省", 23.5, 28.4, 115.8, 120.8},
    {"安徽省", 29.3, 34.7, 114.8, 119.7},         {"甘肃省", 32.5, 42.8, 92.2, 108.8},
    {"广东省", 20.1, 25.6, 109.6, 117.4},         {"广西壮族自治区", 20.8, 26.4, 104.4, 112.1},
    {"贵州省", 24.6, 29.3, 103.5, 109.6},         {"海南省", 3.5, 20.2, 108.5, 118.0},
    {"河北省", 36.0, 42.7, 113.4, 120.0},         {"河南省", 31.3, 36.4, 110.3, 116.7},
    {"黑龙江省", 43.3, 53.6, 121.1, 135.1},       {"湖北省", 29.0, 33.3, 108.3, 116.2},
    {"湖南省", 24.6, 30.2, 108.7, 114.3},         {"吉林省", 40.8, 46.4, 121.5, 131.4},
    {"江苏省", 30.7, 35.2, 116.3, 122.0},         {"江西省", 24.4, 30.1, 113.5, 118.5},
    {"辽宁省", 38.6, 43.6, 118.7, 125.9},         {"内蒙古自治区", 37.3, 53.4, 97.1, 126.1},
    {"宁夏回族自治区", 35.2, 39.4, 104.2, 107.7}, {"青海省", 31.5, 39.3, 89.4, 103.1},
    {"山东省", 34.3, 38.5, 114.7, 122.8},         {"山西省", 34.5, 40.8, 110.1, 114.7},
    {"陕西省", 31.7, 39.6, 105.4, 111.3},         {"上海市", 30.6, 31.9, 120.8, 122.3},
    {"四川省", 26.0, 34.4, 97.3, 108.6},          {"天津市", 38.5, 40.3, 116.6, 118.2},
    {"西藏自治区", 26.8, 36.6, 78.3, 99.2},       {"新疆维吾尔", 34.3, 49.2, 73.4, 96.4},
    {"云南省", 21.1, 29.3, 97.5, 106.2},          {"浙江省", 27.0, 31.2, 118.0, 123.2},
    {"重庆市", 28.1, 32.3, 105.2, 110.2},         {"港澳台", 21.8, 26.5, 113.5, 122.1},
}};

QString u(const char* text)
{
    return QString::fromUtf8(text);
}

// The codes of the items of one area that carry the given name.
QStringList codesOf(int area, const QString& name)
{
    QStringList codes;
    for (const std::string& item : areaItems(placeLists[std::size_t(area)]))
        if (qs(placeName(item)) == name)
            codes << qs(item.substr(0, 4));
    return codes;
}

// Distance in degrees of latitude between a code's point and a point, near
// enough for short spans.
double degreesFrom(const std::string& code, double north, double east)
{
    const PlaceCoordinates c = placeCoordinates(code);
    const double lat = c.latitude / kDegree;
    const double lon = -c.longitude / kDegree;
    return std::hypot(lat - north, (lon - east) * std::cos((lat + north) / 2 * kDegree));
}

// A name without its unit word (南海区 → 南海), or a township's name without
// its township word (尼玛乡 → 尼玛).
QString bareName(const QString& name)
{
    for (const char* word : {"区", "县", "市", "旗", "乡", "镇", "街道"}) {
        const QString w = QString::fromUtf8(word);
        if (name.endsWith(w) && name.size() - w.size() >= 2)
            return name.chopped(w.size());
    }
    return name;
}

// A name with a unit word (南海区, 邵阳市), not a bare name or a township's.
bool isUnitName(const QString& name)
{
    return bareName(name) != name && !name.endsWith(QStringLiteral("乡")) &&
           !name.endsWith(QStringLiteral("镇")) && !name.endsWith(QStringLiteral("街道"));
}

int areaIndex(const char* area)
{
    for (std::size_t i = 0; i < areaNames.size(); ++i)
        if (areaNames[i] == area)
            return int(i);
    return -1;
}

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

    void everyPlaceWithinItsArea()
    {
        for (std::size_t i = 0; i < 32; ++i) {
            const AreaBounds& b = areaBounds[i];
            QCOMPARE(qs(areaNames[i]), QString::fromUtf8(b.area));
            for (const std::string& item : areaItems(placeLists[i])) {
                const PlaceCoordinates c = placeCoordinates(item.substr(0, 4));
                const double north = c.latitude / kDegree;
                const double east = -c.longitude / kDegree;
                const QByteArray what = QByteArray(b.area) + ' ' + QByteArray::fromStdString(item);
                QVERIFY2(north >= b.south && north <= b.north, what.constData());
                QVERIFY2(east >= b.west && east <= b.east, what.constData());
            }
        }
    }

    void noPlaceTwice()
    {
        // A name may recur in an area only for distinct places, at distinct coordinates.
        for (std::size_t i = 0; i < 32; ++i) {
            QSet<QString> seen;
            for (const std::string& item : areaItems(placeLists[i])) {
                const QString text = qs(item);
                QVERIFY2(!seen.contains(text),
                         (qs(areaNames[i]) + QLatin1Char(' ') + text).toUtf8());
                seen.insert(text);
            }
        }
    }

    void sameNamePlaces_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("codes");
        // 石家庄 and 张家口; 阳泉 and 晋城; 鹤岗 and 佳木斯 (one of each pair per line).
        QTest::newRow("桥西区") << u("河北省") << u("桥西区") << QStringList{u("c2fS"), u("elfq")};
        QTest::newRow("城区") << u("山西省") << u("城区") << QStringList{u("boea"), u("ZUdn")};
        QTest::newRow("向阳区") << u("黑龙江省") << u("向阳区")
                                << QStringList{u("kmvL"), u("lKvH")};
    }
    void sameNamePlaces()
    {
        QFETCH(QString, area);
        QFETCH(QString, name);
        QFETCH(QStringList, codes);
        QStringList found = codesOf(areaIndex(area.toUtf8().constData()), name);
        found.sort();
        codes.sort();
        QCOMPARE(found, codes);
    }

    void examplePlaces_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("name");
        for (const char* name : {"福州市", "厦门市", "漳州市"})
            QTest::newRow(name) << u("福建省") << u(name);
        for (const char* name : {"香港", "澳门", "台北市"})
            QTest::newRow(name) << u("港澳台") << u(name);
        for (const char* name : {"东莞市", "中山市"})
            QTest::newRow(name) << u("广东省") << u(name);
        QTest::newRow("儋州市") << u("海南省") << u("儋州市");
        QTest::newRow("嘉峪关市") << u("甘肃省") << u("嘉峪关市");
    }
    void examplePlaces()
    {
        QFETCH(QString, area);
        QFETCH(QString, name);
        QCOMPARE(codesOf(areaIndex(area.toUtf8().constData()), name).size(), 1);
    }

    void unitsAtTheirSeats_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("north");
        QTest::addColumn<double>("east");
        const struct {
            const char *area, *name;
            double north, east;
        } seats[] = {
            // Not the township 尼玛乡, 3.8° east; not 电白's 南海街道; not 惠来's 惠城.
            {"西藏自治区", "尼玛县", 31.78, 87.23},
            {"广东省", "南海区", 23.03, 113.15},
            {"广东省", "惠城区", 23.08, 114.40},
            {"广东省", "福田区", 22.54, 114.05},
            {"广东省", "龙华区", 22.65, 114.03},
            {"湖北省", "江夏区", 30.35, 114.32},
            // Counties whose seat row carries their name, or the seat town's row.
            {"黑龙江省", "依兰县", 46.32, 129.55},
            {"山东省", "莱州市", 37.18, 119.94},
            {"四川省", "汶川县", 31.48, 103.59},
            {"四川省", "茂县", 31.68, 103.85},
            {"江西省", "修水县", 29.03, 114.55},
            {"江西省", "高安市", 28.42, 115.37},
            {"宁夏回族自治区", "海原县", 36.56, 105.64},
            {"内蒙古自治区", "四子王旗", 41.53, 111.70},
            {"内蒙古自治区", "二连浩特市", 43.65, 111.98},
            {"甘肃省", "徽县", 33.77, 106.09},
            {"甘肃省", "瓜州县", 40.52, 95.78},
            {"甘肃省", "岷县", 34.43, 104.03},
            {"湖南省", "衡阳县", 26.97, 112.37},
            {"湖南省", "邵阳县", 26.98, 111.24},
            // Cities and districts seated at their prefecture's seat.
            {"贵州省", "凯里市", 26.57, 107.98},
            {"贵州省", "都匀市", 26.26, 107.52},
            {"湖北省", "恩施市", 30.30, 109.48},
            {"四川省", "康定市", 30.05, 101.96},
            {"新疆维吾尔", "博乐市", 44.90, 82.07},
            {"青海省", "德令哈市", 37.37, 97.36},
            {"湖北省", "荆州区", 30.35, 112.19},
            {"山东省", "东营区", 37.46, 118.50},
            {"新疆维吾尔", "克拉玛依区", 45.60, 84.87},
            {"云南省", "思茅区", 22.79, 100.98},
            {"云南省", "蒙自市", 23.37, 103.40},
            {"云南省", "红河哈尼族彝族自治州", 23.37, 103.40},
        };
        for (const auto& s : seats)
            QTest::newRow(s.name) << u(s.area) << u(s.name) << s.north << s.east;
    }
    void unitsAtTheirSeats()
    {
        QFETCH(QString, area);
        QFETCH(QString, name);
        QFETCH(double, north);
        QFETCH(double, east);
        const int index = areaIndex(area.toUtf8().constData());
        const QStringList codes = codesOf(index, name);
        QCOMPARE(codes.size(), 1);
        QVERIFY2(degreesFrom(codes.front().toStdString(), north, east) <= 0.3,
                 qPrintable(name + QLatin1Char(' ') + codes.front()));
        // Nothing else in the area passes for the unit: no item under its bare
        // name or a township's name made of it (南海, 尼玛乡) lies elsewhere.
        for (const std::string& item : areaItems(placeLists[std::size_t(index)])) {
            const QString other = qs(placeName(item));
            if (other != name && bareName(other) == bareName(name) && !isUnitName(other))
                QVERIFY2(degreesFrom(item.substr(0, 4), north, east) <= 0.3, item.c_str());
        }
    }

    void unitsWithoutTheirSeatAreLeftOut_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("name");
        // The data have only namesakes elsewhere: 安溪's 城厢镇, a 珠山乡 of
        // 万年, a 绥阳镇 near 凤冈, 江夏's seat 纸坊 (once 武昌县), 姚安's seat
        // 栋川 (Dongchuan).
        QTest::newRow("城厢区") << u("福建省") << u("城厢区");
        QTest::newRow("珠山区") << u("江西省") << u("珠山区");
        QTest::newRow("绥阳县") << u("贵州省") << u("绥阳县");
        QTest::newRow("武昌区") << u("湖北省") << u("武昌区");
        QTest::newRow("东川区") << u("云南省") << u("东川区");
    }
    void unitsWithoutTheirSeatAreLeftOut()
    {
        QFETCH(QString, area);
        QFETCH(QString, name);
        const int index = areaIndex(area.toUtf8().constData());
        for (const std::string& item : areaItems(placeLists[std::size_t(index)]))
            QVERIFY2(bareName(qs(placeName(item))) != bareName(name), item.c_str());
    }

    void noUnitNameOnAnotherRow()
    {
        // Where an area lists a unit (南海区), any other item under its bare
        // name or a township's name made of it stands at the unit's point,
        // never elsewhere in the area.
        for (std::size_t i = 0; i < 32; ++i) {
            const auto items = areaItems(placeLists[i]);
            QHash<QString, QStringList> unitCodes;
            for (const std::string& item : items) {
                const QString name = qs(placeName(item));
                if (isUnitName(name))
                    unitCodes[bareName(name)] << qs(item.substr(0, 4));
            }
            for (const std::string& item : items) {
                const QString name = qs(placeName(item));
                const auto found = unitCodes.constFind(bareName(name));
                if (found == unitCodes.cend() || found->contains(qs(item.substr(0, 4))))
                    continue;
                if (isUnitName(name))
                    continue; // another unit of that name: 桥西区 of 石家庄 and of 张家口
                QFAIL(qPrintable(qs(areaNames[i]) + QLatin1Char(' ') + qs(item)));
            }
        }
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
