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

    void numbersReadAsShortestText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("integer") << 3.0 << "3";
        QTest::newRow("fraction") << 0.1 << "0.1";
        QTest::newRow("negative") << -12.5 << "-12.5";
        QTest::newRow("zero") << -0.0 << "0";
        QTest::newRow("year") << 1949.0 << "1949";
        QTest::newRow("phone number") << 13800000000.0 << "13800000000";
        QTest::newRow("large integer") << 123456789012345.0 << "123456789012345";
        QTest::newRow("small fraction") << 0.00025 << "0.00025";
        QTest::newRow("tiny") << 1e-7 << "1e-07";
        QTest::newRow("huge") << 1e20 << "1e+20";
    }
    void numbersReadAsShortestText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(numberText(value)), text);
    }
};

QTEST_GUILESS_MAIN(TestWorkbookReader)
#include "tst_workbookreader.moc"
