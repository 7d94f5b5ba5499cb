#include "calendar/PackedTable.h"
#include "calendar/CorrectionTables.h"
#include "calendar/EraTable.h"

#include <QTest>

using namespace zongpu::calendar;

namespace
{

PackedTable viewOf(const std::string& bytes)
{
    return PackedTable{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}

} // namespace

class PackedTableTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void damagedTables_data();
    void damagedTables();
    void correctionTexts_data();
    void correctionTexts();
    void eraTableRecords();
};

void PackedTableTest::roundTrip_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("digits") << QByteArray("0120001\r\n");
    QTest::newRow("UTF-8") << u"1912,37,0,近、现代,中华民国,,民国"_qs.toUtf8();
}

void PackedTableTest::roundTrip()
{
    QFETCH(QByteArray, text);
    const std::string packed = packTable(text.toStdString());
    QCOMPARE(static_cast<unsigned char>(packed[0]), 0x0Du);
    QCOMPARE(static_cast<unsigned char>(packed[3]), 0x03u);
    QCOMPARE(static_cast<unsigned char>(packed[4]), static_cast<unsigned char>(text.size()));
    QCOMPARE(QByteArray::fromStdString(unpackTable(viewOf(packed))), text);
}

void PackedTableTest::damagedTables_data()
{
    QTest::addColumn<int>("damage");
    QTest::newRow("wrong magic") << 0;
    QTest::newRow("length too large") << 1;
    QTest::newRow("truncated stream") << 2;
    QTest::newRow("header only") << 3;
    QTest::newRow("shorter than a header") << 4;
}

void PackedTableTest::damagedTables()
{
    QFETCH(int, damage);
    std::string packed = packTable("0000100002000");
    switch (damage) {
    case 0:
        packed[0] = 0;
        break;
    case 1:
        packed[4] = 100;
        break;
    case 2:
        packed.resize(packed.size() - 3);
        break;
    case 3:
        packed.resize(8);
        break;
    case 4:
        packed.resize(5);
        break;
    }
    QCOMPARE(unpackTable(viewOf(packed)), std::string());
    QCOMPARE(unpackTable(PackedTable{}), std::string());
}

void PackedTableTest::correctionTexts_data()
{
    QTest::addColumn<bool>("newMoons");
    QTest::addColumn<int>("length");
    QTest::newRow("new moons") << true << 16600;
    QTest::newRow("solar terms") << false << 7567;
}

void PackedTableTest::correctionTexts()
{
    QFETCH(bool, newMoons);
    QFETCH(int, length);
    const std::string text = unpackTable(newMoons ? newMoonCorrections : solarTermCorrections);
    QCOMPARE(static_cast<int>(text.size()), length);
    const std::size_t digits = newMoons ? text.size() - 2 : text.size();
    QCOMPARE(text.find_first_not_of("012"), newMoons ? digits : std::string::npos);
    if (newMoons)
        QCOMPARE(text.substr(digits), std::string("\r\n"));
}

void PackedTableTest::eraTableRecords()
{
    const QString text = QString::fromStdString(unpackTable(eraTable));
    const QStringList items = text.split(u',');
    QCOMPARE(items.size() % 7, 0);
    QCOMPARE(items.mid(0, 7).join(u','), u"-2069,470,0,夏,夏,,"_qs);
    QCOMPARE(items.mid(items.size() - 7).join(u','), u"1949,9999,1948,当代,中国,,公历纪元"_qs);
    long previous = -100000;
    for (int i = 0; i < items.size(); i += 7) {
        bool ok = false;
        const long first = items[i].toLong(&ok);
        QVERIFY(ok);
        QVERIFY2(first >= previous, qPrintable(items[i]));
        previous = first;
        QVERIFY(items[i + 1].toLong() >= 1);
    }
}

QTEST_GUILESS_MAIN(PackedTableTest)
#include "PackedTableTest.moc"
