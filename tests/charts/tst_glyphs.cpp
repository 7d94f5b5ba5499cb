#include "charts/GlyphSet.h"

#include <QtTest>

using namespace charts;

namespace
{

QString joined(const GlyphSet& g)
{
    return QString::fromStdString(g.vertical + g.horizontal + g.teeDown + g.teeRight +
                                  g.bottomLeftCorner + g.topLeftCorner + g.marker);
}

} // namespace

class TestGlyphs : public QObject
{
    Q_OBJECT
  private Q_SLOTS:
    void setsHoldTheirCharacters()
    {
        QCOMPARE(joined(heavyGlyphs()), QStringLiteral("┃━┳┣┗┏◎"));
        QCOMPARE(joined(lightGlyphs()), QStringLiteral("│—┯├└┌◎"));
        QCOMPARE(heavyGlyphs().marker, lightGlyphs().marker);
        // Every glyph is one character.
        for (const QChar c : joined(heavyGlyphs()) + joined(lightGlyphs()))
            QVERIFY(!c.isSurrogate());
    }

    void weightChoosesSet_data()
    {
        QTest::addColumn<QString>("weight");
        QTest::addColumn<int>("expected"); // 0 none, 1 heavy, 2 light
        QTest::newRow("粗") << QStringLiteral("粗") << 1;
        QTest::newRow("细") << QStringLiteral("细") << 2;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("other") << QStringLiteral("中") << 0;
        QTest::newRow("padded") << QStringLiteral(" 粗") << 0;
    }
    void weightChoosesSet()
    {
        QFETCH(QString, weight);
        QFETCH(int, expected);
        const GlyphSet* set = glyphSetForWeight(weight.toStdString());
        const GlyphSet* want = expected == 1   ? &heavyGlyphs()
                               : expected == 2 ? &lightGlyphs()
                                               : nullptr;
        QCOMPARE(set, want);
    }
};

QTEST_APPLESS_MAIN(TestGlyphs)
#include "tst_glyphs.moc"
