/*
 * Checks the text helpers in sheets against fixed input and output pairs: SQL quoting, splitting
 * into characters, rewriting eight-digit dates in Chinese words, count numerals, reducing text to
 * Han characters, stacked text, plain and one-line forms, and line breaks for one-line boxes. Each
 * data function lists rows and its partner converts the QString to std::string, calls the helper,
 * and compares after turning the result back with q.
 */
#include "sheets/TextHelpers.h"
#include "support/QtStrings.h"

#include <QtTest>

using namespace sheets;

using testsupport::q;

namespace
{
} // namespace

class TestTextHelpers : public QObject
{
    Q_OBJECT
  private Q_SLOTS:
    // Each input comes back inside single quotes with every inner quote doubled.
    void quote_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("plain") << QStringLiteral("张三") << QStringLiteral("'张三'");
        // A null QString becomes an empty std::string, so the result is only the two outer quotes.
        QTest::newRow("empty") << QString() << QStringLiteral("''");
        QTest::newRow("one quote") << QStringLiteral("'") << QStringLiteral("''''");
        // O'Neil's has two quotes, and both become '' before the outer pair is added.
        QTest::newRow("inner") << QStringLiteral("O'Neil's") << QStringLiteral("'O''Neil''s'");
    }
    void quote()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(q(sqlQuote(in.toStdString())), out);
    }

    void split()
    {
        // The vector starts with a stray "x" that must survive, so splitCharacters appends and
        // does not clear.
        std::vector<std::string> chars{"x"};
        // One entry per code point: a, 张 and the four-byte 𠀀 give three entries after the "x",
        // four in all.
        splitCharacters("a张𠀀", chars);
        QCOMPARE(int(chars.size()), 4);
        QCOMPARE(q(chars[1]), QStringLiteral("a"));
        QCOMPARE(q(chars[3]), QStringLiteral("𠀀"));
    }

    // Only an unbroken run of eight digits becomes a date. The year is read digit by digit with 零
    // for 0. Month 1 reads 正, 11 reads 冬 and 12 reads 腊. Days below eleven take 初.
    void dates_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("two dates")
            << QStringLiteral("生于19491001，卒于19871230。")
            << QStringLiteral("生于一九四九年十月初一日，卒于一九八七年腊月卅日。");
        QTest::newRow("zero digit")
            << QStringLiteral("19900115") << QStringLiteral("一九九零年正月十五日");
        QTest::newRow("separators unchanged")
            << QStringLiteral("1949-10-01 1949/10/01") << QStringLiteral("1949-10-01 1949/10/01");
        // A ninth digit stays as it is after the converted date.
        QTest::newRow("nine digits")
            << QStringLiteral("199001057") << QStringLiteral("一九九零年正月初五日7");
        // A letter breaks the run, so no eight digits stand together and nothing changes.
        QTest::newRow("7 digits letter 1 digit")
            << QStringLiteral("1990010a5") << QStringLiteral("1990010a5");
        // Sixteen digits are two dates back to back. Day 20 reads 廿 but day 21 reads 二十一, not the
        // 廿一 of formatCountNumeral.
        QTest::newRow("sixteen digits")
            << QStringLiteral("1911112019121121")
            << QStringLiteral("一九一一年冬月廿日一九一二年冬月二十一日");
        // Day 10 reads 初十, 11 reads 十一 and 29 reads 二十九.
        QTest::newRow("days")
            << QStringLiteral("20000210 20000211 20000229")
            << QStringLiteral("二零零零年二月初十日 二零零零年二月十一日 二零零零年二月二十九日");
        // Month 13 and, in the next row, day 31 are outside the accepted ranges, so those digits
        // stay.
        QTest::newRow("bad month left") << QStringLiteral("19491301") << QStringLiteral("19491301");
        QTest::newRow("bad day left") << QStringLiteral("19491031") << QStringLiteral("19491031");
        QTest::newRow("empty") << QString() << QString();
        // Every occurrence is converted, not just the first.
        QTest::newRow("same date twice")
            << QStringLiteral("19490101和19490101")
            << QStringLiteral("一九四九年正月初一日和一九四九年正月初一日");
    }
    void dates()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(q(convertDateWords(in.toStdString())), out);
    }

    // Below ten the count is one numeral. From 10 to 39 the tens word is 十, 廿 or 卅 with the units
    // after it. From 40 the tens digit is spoken again, as in 四十 and 九十九, and 100 reads 一百.
    void counts_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("out");
        const QList<QPair<int, QString>> rows = {
            {1, QStringLiteral("一")},      {9, QStringLiteral("九")},
            {10, QStringLiteral("十")},     {15, QStringLiteral("十五")},
            {19, QStringLiteral("十九")},   {20, QStringLiteral("廿")},
            {21, QStringLiteral("廿一")},   {30, QStringLiteral("卅")},
            {39, QStringLiteral("卅九")},   {40, QStringLiteral("四十")},
            {99, QStringLiteral("九十九")}, {100, QStringLiteral("一百")},
        };
        for (const auto& r : rows)
            QTest::newRow(qPrintable(QString::number(r.first))) << r.first << r.second;
    }
    void counts()
    {
        QFETCH(int, n);
        QFETCH(QString, out);
        QCOMPARE(q(formatCountNumeral(n)), out);
    }

    // Han characters stay and the rest collapses into full-width spaces. ", " and 。 leave one
    // each, but a lone ASCII full stop leaves nothing. Five letters leave two spaces, while four
    // letters or two digits leave one.
    void hanzi_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("comma and blank")
            << QStringLiteral("张三, 李四") << QStringLiteral("张三　李四");
        QTest::newRow("full stop") << QStringLiteral("张三。") << QStringLiteral("张三　");
        QTest::newRow("ascii stop") << QStringLiteral("张三.") << QStringLiteral("张三");
        QTest::newRow("five letters") << QStringLiteral("张abcde三") << QStringLiteral("张　　三");
        QTest::newRow("four letters") << QStringLiteral("张abcd三") << QStringLiteral("张　三");
        QTest::newRow("digits") << QStringLiteral("张12三") << QStringLiteral("张　三");
        // Characters outside the Basic Multilingual Plane count as Han and stay. The full-width
        // comma between them becomes a space.
        QTest::newRow("rare character kept")
            << QStringLiteral("𠀀，𪚥") << QStringLiteral("𠀀　𪚥");
        QTest::newRow("empty") << QString() << QString();
    }
    void hanzi()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(q(keepHanziOnly(in.toStdString())), out);
    }

    // Stacked text: full width, every line break a CR LF pair, any other
    // control character a full-width space.
    void stacked_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // LF, a lone CR and CR LF each count as one break, and each comes out as CR LF.
        QTest::newRow("breaks") << QStringLiteral("甲\n乙\r丙\r\n丁")
                                << QStringLiteral("甲\r\n乙\r\n丙\r\n丁");
        // LF followed by CR is two breaks, not one reversed pair.
        QTest::newRow("two breaks") << QStringLiteral("甲\n\r乙") << QStringLiteral("甲\r\n\r\n乙");
        QTest::newRow("controls") << QStringLiteral("\t甲\u007F乙\u0001")
                                  << QStringLiteral("　甲　乙　");
        // ASCII letters, digits and the blank take their full-width forms, and the CR LF stays.
        QTest::newRow("ascii") << QStringLiteral("a 1\r\n") << QStringLiteral("ａ　１\r\n");
        QTest::newRow("empty") << QString() << QString();
    }
    void stacked()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(q(toStackedText(in.toStdString())), out);
    }

    // Every line break as CR LF and every other control character as a
    // full-width space; for one line, the breaks dropped.
    void plainAndOneLine_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("oneLine");
        QTest::newRow("CR LF") << QStringLiteral("甲\r\n乙") << QStringLiteral("甲\r\n乙")
                               << QStringLiteral("甲乙");
        QTest::newRow("lone CR and LF")
            << QStringLiteral("甲\r乙\n丙") << QStringLiteral("甲\r\n乙\r\n丙")
            << QStringLiteral("甲乙丙");
        // A lone CR, then CR LF, then LF make three breaks. The plain form has three CR LF pairs
        // and the one-line form has none.
        QTest::newRow("CR before CR LF and LF")
            << QStringLiteral("。\r\r\n\n配") << QStringLiteral("。\r\n\r\n\r\n配")
            << QStringLiteral("。配");
        // Tabs become full-width spaces in both forms, but the ASCII blank and letter stay. Only
        // stacked text widens ASCII.
        QTest::newRow("tabs") << QStringLiteral("\t公讳德华\t字 a")
                              << QStringLiteral("　公讳德华　字 a")
                              << QStringLiteral("　公讳德华　字 a");
        QTest::newRow("other controls") << QStringLiteral("甲\u0001\u007F𠀀")
                                        << QStringLiteral("甲　　𠀀") << QStringLiteral("甲　　𠀀");
        QTest::newRow("empty") << QString() << QString() << QString();
    }
    void plainAndOneLine()
    {
        QFETCH(QString, in);
        QFETCH(QString, plain);
        QFETCH(QString, oneLine);
        QCOMPARE(q(plainText(in.toStdString())), plain);
        QCOMPARE(q(oneLineText(in.toStdString())), oneLine);
        // hasControlCharacter must be true exactly when the one-line form differs from the input.
        // It is false for the empty row.
        QCOMPARE(hasControlCharacter(in.toStdString()), in != oneLine);
    }

    // Line breaks for a one-line box: a run of them one full-width space,
    // none at either end, every other character kept.
    void lineBreaks_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("CR LF") << QStringLiteral("1968年\r\n任中学教师")
                               << QStringLiteral("1968年　任中学教师");
        QTest::newRow("lone LF and CR")
            << QStringLiteral("甲\n乙\r丙") << QStringLiteral("甲　乙　丙");
        // CR LF twice and then LF form one run and give a single space.
        QTest::newRow("blank lines")
            << QStringLiteral("甲\r\n\r\n\n乙") << QStringLiteral("甲　乙");
        // Breaks at either end are dropped, not turned into spaces.
        QTest::newRow("ends") << QStringLiteral("\r\n\n𨿸甲\r\n") << QStringLiteral("𨿸甲");
        QTest::newRow("only breaks") << QStringLiteral("\r\n\r\n") << QString();
        QTest::newRow("spaces kept") << QStringLiteral(" 甲 ") << QStringLiteral(" 甲 ");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("no breaks") << QStringLiteral("趙公諱德明") << QStringLiteral("趙公諱德明");
    }
    void lineBreaks()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(q(lineBreaksAsSpaces(in.toStdString())), out);
    }
};

// QTEST_GUILESS_MAIN runs the slots with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestTextHelpers)
#include "tst_texthelpers.moc"
