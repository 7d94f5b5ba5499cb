/*
 * Qt Test cases for the text helpers: byte widths and byte cuts, Chinese numerals, simplified and
 * traditional conversion, full-width mapping, and the INI reader and writer. Each data-driven
 * check pairs a _data slot with a test slot: the _data slot adds columns and named rows, and the
 * test slot fetches each row in turn. The other slots check fixed inputs directly. The INI tests
 * write raw bytes into a QTemporaryDir, which is removed when it goes out of scope, and then load
 * them through IniFile.
 */
#include "platform/text/ByteText.h"
#include "platform/text/ChineseNumerals.h"
#include "platform/text/ChineseScript.h"
#include "platform/text/FullWidth.h"
#include "platform/text/IniFile.h"
#include "support/QtStrings.h"

#include <QTemporaryDir>
#include <QtTest>
#include <fstream>

using namespace text;

using testsupport::q;

namespace
{
// Builds a std::string from a literal, so the helpers under test receive the UTF-8 bytes of the
// source text and not a QString.
std::string u(const char* s)
{
    return std::string(s);
}
void writeFile(const QString& path, const std::string& bytes)
{
    // Binary mode writes the bytes unchanged, so the CRLF endings and the BOM in the INI rows
    // reach the file exactly as given.
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}
} // namespace

class TestText : public QObject
{
    Q_OBJECT
  private Q_SLOTS:
    void byteLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bytes");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("ascii") << QStringLiteral("abc") << 3;
        // The expected counts give two bytes to each non-ASCII character and one to ASCII, even
        // for characters outside GBK and for full-width punctuation: four hanzi give 8.
        QTest::newRow("four hanzi") << QStringLiteral("张氏宗谱") << 8;
        QTest::newRow("mixed") << QStringLiteral("a张b") << 4;
        QTest::newRow("outside GBK") << QStringLiteral("𠀀𪚥") << 4;
        QTest::newRow("full-width") << QStringLiteral("，　") << 4;
    }
    void byteLength()
    {
        QFETCH(QString, text);
        QFETCH(int, bytes);
        QCOMPARE(int(text::byteLength(text.toStdString())), bytes);
    }

    void cuts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::newRow("aligned") << QStringLiteral("湖南长沙张氏宗谱百忍堂") << 14
                                 << QStringLiteral("湖南长沙张氏宗")
                                 << QStringLiteral("张氏宗谱百忍堂");
        // In a张b, 张 takes bytes 2-3. A left cut of 2 stops before it, while a right cut of 2 takes
        // the whole 张 rather than splitting it.
        QTest::newRow("mid-character")
            << QStringLiteral("a张b") << 2 << QStringLiteral("a") << QStringLiteral("张b");
        // A count beyond the length returns the whole text from both sides.
        QTest::newRow("more than all")
            << QStringLiteral("ab") << 9 << QStringLiteral("ab") << QStringLiteral("ab");
        QTest::newRow("zero") << QStringLiteral("ab") << 0 << QString() << QString();
        // 𠀀 counts as two bytes, so a one-byte left cut is empty and the right cut is just a.
        QTest::newRow("rare name character")
            << QStringLiteral("𠀀a") << 1 << QString() << QStringLiteral("a");
    }
    void cuts()
    {
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(QString, left);
        QFETCH(QString, right);
        QCOMPARE(q(leftBytes(text.toStdString(), std::size_t(n))), left);
        QCOMPARE(q(rightBytes(text.toStdString(), std::size_t(n))), right);
    }

    void midCuts()
    {
        const std::string s = u("ab张三c");
        // Positions are 1-based in the same two-bytes-per-hanzi count: a=1, b=2, 张=3-4, 三=5-6,
        // c=7.
        QCOMPARE(q(midBytes(s, 3, 2)), QStringLiteral("张"));
        QCOMPARE(q(midBytes(s, 3, 4)), QStringLiteral("张三"));
        // Bytes 4-5 cover half of 张 and half of 三. The start moves back to the beginning of 张 and
        // the partial 三 is dropped.
        QCOMPARE(q(midBytes(s, 4, 2)), QStringLiteral("张")); // starts inside 张
        QCOMPARE(q(midBytes(s, 7, 5)), QStringLiteral("c"));
        QCOMPARE(q(midBytes(s, 0, 1)), QStringLiteral("a"));
        QCOMPARE(q(midBytes(s, 20, 1)), QString());
        // Pieces cut at the same positions put the text back together.
        const std::string loc = leftBytes(s, 5);
        // leftBytes(s, 5) gives ab张 (4 bytes), because byte 5 would split 三. Then 7 - 4 = 3, so
        // rightBytes returns 三c and the join equals s.
        QCOMPARE(q(loc + rightBytes(s, text::byteLength(s) - text::byteLength(loc))), q(s));
    }

    void hanziAndPathChecks()
    {
        // Extension-B and Extension-A characters count as hanzi too, while full-width punctuation
        // does not.
        QVERIFY(isHanzi(U'张'));
        QVERIFY(isHanzi(U'𠀀'));
        QVERIFY(isHanzi(U'㐀'));
        QVERIFY(!isHanzi(U'，'));
        QVERIFY(!isHanzi(U'a'));
        // A four-byte UTF-8 sequence comes back as one whole code point, not as its first byte.
        QCOMPARE(firstCodePoint(u("𪚥x")), U'𪚥');
        // Slashes of either kind, newlines, tabs and the trailing two-byte sequence are all
        // rejected, while spaces and dots pass.
        QVERIFY(hasPathOrControlCharacter(u("a/b")));
        QVERIFY(hasPathOrControlCharacter(u("a\\b")));
        QVERIFY(hasPathOrControlCharacter(u("a\nb")));
        QVERIFY(hasPathOrControlCharacter(u("a\tb")));
        QVERIFY(hasPathOrControlCharacter(u("a\xC2\x85")));
        QVERIFY(!hasPathOrControlCharacter(u("湖南 长沙..")));
    }

    void numerals_data()
    {
        QTest::addColumn<qlonglong>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0LL << QStringLiteral("零");
        QTest::newRow("7") << 7LL << QStringLiteral("七");
        // Tens keep their leading 一, so 10 and 19 are written 一十 and 一十九.
        QTest::newRow("10") << 10LL << QStringLiteral("一十");
        QTest::newRow("11") << 11LL << QStringLiteral("一十一");
        QTest::newRow("19") << 19LL << QStringLiteral("一十九");
        QTest::newRow("20") << 20LL << QStringLiteral("二十");
        QTest::newRow("21") << 21LL << QStringLiteral("二十一");
        QTest::newRow("99") << 99LL << QStringLiteral("九十九");
        QTest::newRow("100") << 100LL << QStringLiteral("一百");
        // A run of zeros inside a number becomes a single 零, even across a 万 or 亿 unit: 1005 gives
        // 一千零五 and 100000001 gives 一亿零一. A trailing zero, as in 110, adds nothing.
        QTest::newRow("101") << 101LL << QStringLiteral("一百零一");
        QTest::newRow("110") << 110LL << QStringLiteral("一百一十");
        QTest::newRow("1005") << 1005LL << QStringLiteral("一千零五");
        QTest::newRow("2024") << 2024LL << QStringLiteral("二千零二十四");
        QTest::newRow("10000") << 10000LL << QStringLiteral("一万");
        QTest::newRow("10010") << 10010LL << QStringLiteral("一万零一十");
        QTest::newRow("100000001") << 100000001LL << QStringLiteral("一亿零一");
        // A negative value is the 负 prefix followed by the numerals of its magnitude.
        QTest::newRow("negative") << -12LL << QStringLiteral("负一十二");
    }
    void numerals()
    {
        QFETCH(qlonglong, n);
        QFETCH(QString, text);
        QCOMPARE(q(chineseNumerals(n)), text);
    }

    void script()
    {
        // Punctuation and characters with no other form pass through unchanged. The empty string
        // and ASCII come back as they are.
        QCOMPARE(q(convertToTraditional(u("张三的书，发展"))), QStringLiteral("張三的書，發展"));
        QCOMPARE(q(convertToSimplified(u("張三的書"))), QStringLiteral("张三的书"));
        QCOMPARE(q(convertToTraditional(u(""))), QString());
        QCOMPARE(q(convertToSimplified(u("abc 123"))), QStringLiteral("abc 123"));
    }

    void fullWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("wide");
        QTest::newRow("quote and dash")
            << QStringLiteral("it's -- ok") << QStringLiteral("ｉｔ＇ｓ　－－　ｏｋ");
        // ! and ~ are the first and last printable ASCII characters, and both map into the
        // full-width block. A space becomes the ideographic space.
        QTest::newRow("edges of the range") << QStringLiteral("!~09") << QStringLiteral("！～０９");
        QTest::newRow("chinese and breaks stay")
            << QStringLiteral("张三\r\n李") << QStringLiteral("张三\r\n李");
        // DEL, just past ~, and the CR LF pair lie outside the mapped range and stay, and hanzi
        // are untouched.
        QTest::newRow("runs between letters")
            << QStringLiteral("甲a乙\u007F丙 ") << QStringLiteral("甲ａ乙\u007F丙　");
        QTest::newRow("empty") << QString() << QString();
    }
    void fullWidth()
    {
        QFETCH(QString, text);
        QFETCH(QString, wide);
        QCOMPARE(q(toFullWidth(text.toStdString())), wide);
    }

    void batchConversionMatchesOneByOne()
    {
        // Large enough (over 1 MB) to be split over threads.
        std::vector<std::string> texts;
        // The inputs cycle by i % 4: traditional prose, a digit string, an empty string, and 發展
        // followed by the index. So 30003 and 39999, with remainder 3, end with their own number.
        for (int i = 0; i < 40000; ++i)
            texts.push_back(i % 4 == 0 ? u("劉備，字玄德，涿郡涿縣人，漢景帝子中山靖王勝之後也。")
                            : i % 4 == 1 ? u("13800000000")
                            : i % 4 == 2 ? u("")
                                         : u("發展") + std::to_string(i));
        texts[30001] = u("a\x1F發"); // holds the separator: its part is converted one by one
        // The batch must return one entry per input, empties included, in the same order.
        const std::vector<std::string> batch = convertToSimplified(texts);
        QCOMPARE(batch.size(), texts.size());
        // Sampling every 997th index compares the threaded batch with single conversions across
        // all four kinds of input.
        for (std::size_t i = 0; i < texts.size(); i += 997)
            QCOMPARE(q(batch[i]), q(convertToSimplified(std::string_view(texts[i]))));
        QCOMPARE(q(batch[0]),
                 QStringLiteral("刘备，字玄德，涿郡涿县人，汉景帝子中山靖王胜之后也。"));
        QCOMPARE(q(batch[30001]), QStringLiteral("a\x1F发"));
        QCOMPARE(q(batch[30003]), QStringLiteral("发展30003"));
        QCOMPARE(q(batch[39999]), QStringLiteral("发展39999"));
        // An empty batch returns an empty vector.
        QVERIFY(convertToSimplified(std::vector<std::string>{}).empty());
    }

    void iniReadsUtf8AndGbk_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // 湖南张氏宗谱百忍堂 in UTF-8 and in GBK.
        QTest::newRow("utf-8")
            << QStringLiteral("[config]\r\ntest=湖南张氏宗谱百忍堂\r\n").toUtf8();
        // This row has no BOM and no UTF-8 text, yet it must still read back as the same value.
        QTest::newRow("gbk") << QByteArray(
            "[config]\r\ntest=\xba\xfe\xc4\xcf\xd5\xc5\xca\xcf\xd7\xda"
            "\xc6\xd7\xb0\xd9\xc8\xcc\xcc\xc3\r\n");
        // The BOM row also uses LF endings and spaces around =, and the expected value shows that
        // these spaces are not part of the value.
        QTest::newRow("bom") << (QByteArray("\xEF\xBB\xBF") +
                                 QStringLiteral("[config]\ntest = 湖南张氏宗谱百忍堂\n").toUtf8());
    }
    void iniReadsUtf8AndGbk()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("config.ini"));
        writeFile(path, bytes.toStdString());
        IniFile ini;
        QVERIFY(ini.load(path.toStdString()));
        QCOMPARE(q(ini.value("config", "test")), QStringLiteral("湖南张氏宗谱百忍堂"));
        // A missing key and a missing section both read back as an empty string.
        QCOMPARE(q(ini.value("config", "test1")), QString());
        QCOMPARE(q(ini.value("other", "test")), QString());
    }

    void iniWritesAndKeepsOtherLines()
    {
        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("config.ini")).toStdString();
        writeFile(QString::fromStdString(path),
                  "; kept\n[output]\nsheetPassword=x\n\n[config]\ntest=old\n");
        IniFile ini;
        QVERIFY(ini.load(path));
        // test1 is new in an existing section, test is overwritten with a value that holds =, and
        // window is a new section.
        ini.setValue("config", "test1", "张氏宗谱");
        ini.setValue("config", "test", "new=value");
        ini.setValue("window", "w", "a\nb");
        QVERIFY(ini.save(path));
        IniFile back;
        QVERIFY(back.load(path));
        QCOMPARE(q(back.value("config", "test")), QStringLiteral("new=value"));
        QCOMPARE(q(back.value("config", "test1")), QStringLiteral("张氏宗谱"));
        QCOMPARE(q(back.value("output", "sheetPassword")), QStringLiteral("x"));
        // The newline written into w comes back as a space, so a value cannot break the line
        // format.
        QCOMPARE(q(back.value("window", "w")), QStringLiteral("a b"));
        // The leading comment line stays first, and test1 is written straight after the existing
        // test key inside [config].
        QVERIFY(back.toText().rfind("; kept\n", 0) == 0);
        QVERIFY(back.toText().find("[config]\ntest=new=value\ntest1=") != std::string::npos);
    }

    void iniMissingFileAndUnwritableFolder()
    {
        QTemporaryDir dir;
        IniFile ini;
        // A missing file still loads successfully, as an empty INI.
        QVERIFY(ini.load(dir.filePath(QStringLiteral("none.ini")).toStdString()));
        QCOMPARE(q(ini.value("config", "test")), QString());
        ini.setValue("config", "test", "x");
        // Saving into a folder that doesn't exist fails and leaves a message in error().
        QVERIFY(!ini.save(dir.filePath(QStringLiteral("no/such/folder/config.ini")).toStdString()));
        QVERIFY(!ini.error().empty());
    }
};

// QTEST_GUILESS_MAIN runs every private slot in declaration order without a GUI application, and
// the moc include supplies the meta-object code that Q_OBJECT needs.
QTEST_GUILESS_MAIN(TestText)
#include "tst_text.moc"
