#include "platform/office/NumberFormat.h"
#include "platform/office/WorkbookReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace office;

namespace
{

QString fixture(const QString& name)
{
    return qEnvironmentVariable("ZONGPU_SOURCE_DIR") + QStringLiteral("/tests/data/office/") + name;
}

QString text(const Sheet& s, int row, int column)
{
    const std::string_view t = s.text(row, column);
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

} // namespace

class TestWorkbookReader : public QObject
{
    Q_OBJECT
  private Q_SLOTS:
    void readsValuesAndMerges_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("merges");
        QTest::addColumn<bool>("formulas");
        QTest::newRow("xlsx") << "sample.xlsx" << true << true;
        QTest::newRow("ods") << "sample.ods" << true << true;
        QTest::newRow("xls, no merges") << "sample.xls" << false << true;
    }
    void readsValuesAndMerges()
    {
        QFETCH(QString, file);
        QFETCH(bool, merges);
        QFETCH(bool, formulas);
        std::string error;
        const auto book = readWorkbook(fixture(file).toStdString(), &error);
        QVERIFY2(book, error.c_str());
        QCOMPARE(book->sheetCount(), 2);
        const Sheet& s = *book->sheet(1);
        QCOMPARE(QString::fromStdString(s.name()), QStringLiteral("名单"));
        QCOMPARE(text(s, 1, 1), QStringLiteral("王氏宗谱"));
        QCOMPARE(text(s, 1, 2), QString());
        QCOMPARE(text(s, 1, 3), QStringLiteral("3"));
        QCOMPARE(text(s, 2, 1), QStringLiteral("劉備"));
        QCOMPARE(text(s, 2, 2), QStringLiteral("0.25"));
        QCOMPARE(text(s, 2, 3), formulas ? QStringLiteral("6") : QString());
        QCOMPARE(text(*book->sheet(2), 1, 1), QStringLiteral("二"));
        QCOMPARE(s.usedRange()->lastRow, 2);
        if (merges) {
            QCOMPARE(s.mergedAreas().size(), std::size_t(1));
            QCOMPARE(s.mergedAreas().front(), (CellRange{1, 1, 1, 2}));
        }
    }

    void refusesDamagedFiles_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("keepBytes");
        QTest::newRow("missing") << "" << -1;
        QTest::newRow("empty") << "sample.xlsx" << 0;
        QTest::newRow("truncated xlsx") << "sample.xlsx" << 2000;
        QTest::newRow("truncated ods") << "sample.ods" << 3000;
        QTest::newRow("truncated xls") << "sample.xls" << 1000;
        QTest::newRow("text") << "" << 0;
    }
    void refusesDamagedFiles()
    {
        QFETCH(QString, source);
        QFETCH(int, keepBytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("damaged.xlsx"));
        if (keepBytes >= 0) {
            QByteArray bytes = "not a spreadsheet at all";
            if (!source.isEmpty()) {
                QFile in(fixture(source));
                QVERIFY(in.open(QIODevice::ReadOnly));
                bytes = in.readAll().left(keepBytes);
            }
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
        std::string error;
        QVERIFY(!readWorkbook(path.toStdString(), &error));
        QVERIFY(!error.empty());
    }

    // As LibreOffice shows them in its General format (an unlimited width).
    void numbersReadAsGeneralShowsThem_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("integer") << 3.0 << "3";
        QTest::newRow("fraction") << 0.1 << "0.1";
        QTest::newRow("binary noise") << 0.1 + 0.2 << "0.3";
        QTest::newRow("negative noise") << -0.1 - 0.2 << "-0.3";
        QTest::newRow("negative") << -12.5 << "-12.5";
        QTest::newRow("zero") << -0.0 << "0";
        QTest::newRow("year") << 1949.0 << "1949";
        QTest::newRow("phone number") << 13800000000.0 << "13800000000";
        QTest::newRow("15 digits") << 123456789012345.6 << "123456789012346";
        QTest::newRow("a third") << 1.0 / 3 << "0.333333333333333";
        QTest::newRow("16 digits, below 2^53") << 1234567890123456.0 << "1234567890123456";
        QTest::newRow("2^53 - 1") << 9007199254740991.0 << "9007199254740991";
        QTest::newRow("2^53") << 9007199254740992.0 << "9.00719925474099E+015";
        QTest::newRow("identity number") << 430102199001011264.0 << "4.30102199001011E+017";
        QTest::newRow("huge") << 1e20 << "1E+020";
        QTest::newRow("small fraction") << 0.00025 << "0.00025";
        QTest::newRow("tiny") << 1e-7 << "0.0000001";
        QTest::newRow("1e-9") << 1e-9 << "0.000000001";
        QTest::newRow("1e-10") << 1e-10 << "1E-10";
        QTest::newRow("16 decimals") << 1.2345678912e-6 << "0.0000012345678912";
        QTest::newRow("17 decimals") << 1.23456789123e-6 << "1.23456789123E-06";
        QTest::newRow("18 decimals at 1e-4") << 0.000123456789012345 << "0.000123456789012345";
    }
    void numbersReadAsGeneralShowsThem()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(generalNumberText(value)), text);
    }

    // Number formats as LibreOffice shows them.
    void numberFormatsAreApplied_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("postcode") << 10001.0 << "000000" << "010001";
        QTest::newRow("code") << 731.0 << "000000" << "000731";
        QTest::newRow("phone") << 88886666.0 << "0000-00000000" << "0000-88886666";
        QTest::newRow("percent") << 0.25 << "0%" << "25%";
        QTest::newRow("percent, a decimal") << 0.255 << "0.0%" << "25.5%";
        QTest::newRow("two decimals") << 3.14159 << "0.00" << "3.14";
        QTest::newRow("half up") << 2.5 << "0" << "3";
        QTest::newRow("half up, negative") << -2.5 << "0" << "-3";
        QTest::newRow("1.005 as 15 digits") << 1.005 << "0.00" << "1.01";
        QTest::newRow("grouping") << 1234567.891 << "#,##0.00" << "1,234,567.89";
        QTest::newRow("grouping, whole") << 1234567.0 << "#,##0" << "1,234,567";
        QTest::newRow("text around") << 100.0 << "\"第\"0\"世\"" << "第100世";
        QTest::newRow("text after") << 5.0 << "0\"子\"" << "5子";
        QTest::newRow("text format") << 12.0 << "@" << "12";
        QTest::newRow("zero section") << 0.0 << "0;-0;\"零\"" << "零";
        QTest::newRow("positive section") << 20.0 << "0;-0;\"零\"" << "20";
        QTest::newRow("negative section") << -5.0 << "0;(0)" << "(5)";
        QTest::newRow("escapes") << 7.0 << "\\N\\o0" << "No7";
        QTest::newRow("optional decimals, none") << 3.0 << "0.###" << "3";
        QTest::newRow("optional decimals") << 3.25 << "#.##" << "3.25";
        QTest::newRow("optional whole") << 0.5 << "#" << "1";
        QTest::newRow("one decimal") << 0.05 << "0.0" << "0.1";
        QTest::newRow("padded with decimals") << 12345.0 << "00000.00" << "12345.00";
        QTest::newRow("percent, two decimals") << 0.123 << "0.00%" << "12.30%";
        QTest::newRow("exponent") << 1e5 << "0.00E+00" << "1.00E+05";
        QTest::newRow("General") << 123.0 << "General" << "123";
        QTest::newRow("colour") << 5.0 << "[Red]0" << "5";
        QTest::newRow("locale") << 6.0 << "[$-804]0" << "6";
        QTest::newRow("more digits than placeholders") << 1234567890123.0 << "0000-00000000" << "12345-67890123";
    }
    void numberFormatsAreApplied()
    {
        QFETCH(double, value);
        QFETCH(QString, code);
        QFETCH(QString, text);
        const NumberFormat format(code.toStdString());
        QVERIFY(format.supported());
        QCOMPARE(QString::fromStdString(format.text(value)), text);
    }

    void unsupportedFormatsAreKnown()
    {
        for (const char* code : {"# ?/?", "[>100]0;0", "[DBNum1][$-804]General", "##0.0E+0"})
            QVERIFY2(!NumberFormat(code).supported(), code);
    }
};

QTEST_GUILESS_MAIN(TestWorkbookReader)
#include "tst_workbookreader.moc"
