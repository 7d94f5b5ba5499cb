/*
 * Tests how requested font names are turned into the faces that print them. Missing Chinese names
 * must map to an installed face of the same style (song, kai or hei), and those faces must keep
 * within Excel's line pitch. Other programs reading the generated fontconfig rules through
 * fc-match must choose the same families as the painter, including for Extension-B characters. The
 * fontconfig tests write the rules into a temporary user config directory and run fc-match as a
 * child process with that directory in its environment.
 */
#include "platform/office/FontResolver.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRawFont>
#include <QTextLayout>
#include <QTemporaryDir>
#include <QtTest>

using namespace office;

class TestFontResolver : public QObject
{
    Q_OBJECT
  private Q_SLOTS:
    // Missing Chinese names get a face of their style; installed names and
    // names that are not Chinese stay.
    void namesResolveByStyle_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("family");
        const QString song = QStringLiteral("AR PL UMing CN");
        const QString kai = QStringLiteral("AR PL UKai CN");
        const QString hei = QStringLiteral("WenQuanYi Micro Hei");
        QTest::newRow("宋体") << QStringLiteral("宋体") << song;
        QTest::newRow("华文中宋") << QStringLiteral("华文中宋") << song;
        QTest::newRow("新宋体") << QStringLiteral("新宋体") << song;
        QTest::newRow("华文琥珀") << QStringLiteral("华文琥珀") << song;
        // An empty name stands for the default font and also resolves to the song face.
        QTest::newRow("default") << QString() << song;
        QTest::newRow("楷体") << QStringLiteral("楷体") << kai;
        QTest::newRow("华文行楷") << QStringLiteral("华文行楷") << kai;
        QTest::newRow("汉仪行楷简") << QStringLiteral("汉仪行楷简") << kai;
        QTest::newRow("华文新魏") << QStringLiteral("华文新魏") << kai;
        QTest::newRow("经典魏碑繁") << QStringLiteral("经典魏碑繁") << kai;
        QTest::newRow("方正隶书繁") << QStringLiteral("方正隶书繁") << kai;
        QTest::newRow("方正舒体") << QStringLiteral("方正舒体") << kai;
        QTest::newRow("黑体") << QStringLiteral("黑体") << hei;
        // A family that is already installed comes back unchanged, so this row expects that font
        // to be present on the test machine.
        QTest::newRow("installed") << QStringLiteral("Noto Serif CJK SC") << QStringLiteral("Noto Serif CJK SC");
        // A non-Chinese name is never substituted, even if it is not installed.
        QTest::newRow("latin") << QStringLiteral("Calibri") << QStringLiteral("Calibri");
    }

    void namesResolveByStyle()
    {
        QFETCH(QString, name);
        QFETCH(QString, family);
        QCOMPARE(resolveFontFamily(name), family);
    }

    // The song face spaces its lines no wider than 宋体's 1.1875 em, so that
    // stacked text of an Excel row height fits in other programs too.
    void substitutesFitTheLinePitch_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"宋体", "楷体", "黑体"})
            QTest::newRow(name) << QString::fromUtf8(name);
    }

    void substitutesFitTheLinePitch()
    {
        QFETCH(QString, name);
        // At a pixel size of 1000, the face's ascent plus descent in pixels can be compared with
        // the requested font's spacing in ems times 1000; for 宋体 that limit is 1.1875 × 1000 =
        // 1187.5 px.
        QFont font(resolveFontFamily(name));
        font.setPixelSize(1000);
        const QFontMetricsF metrics(font);
        QVERIFY2(metrics.ascent() + metrics.descent() <= excelLineSpacing(name) * 1000,
                 qPrintable(QString::number(metrics.ascent() + metrics.descent())));
    }

    // Other programs that read fontconfig with the written rules choose the
    // faces that the painter draws with.
    void fontconfigChoosesTheSameFaces()
    {
        QTemporaryDir config;
        // With XDG_CONFIG_HOME set to this directory, fontconfig reads the user rules under
        // fontconfig/conf.d, so the written substitutes apply only to the child processes started
        // below.
        QVERIFY(QDir().mkpath(config.filePath(QStringLiteral("fontconfig/conf.d"))));
        QFile file(config.filePath(QStringLiteral("fontconfig/conf.d/50-test.conf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fontconfigSubstitutes().toUtf8());
        file.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Only the environment handed to fc-match changes; the test process keeps its own font
        // configuration.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        const QStringList names = {QStringLiteral("宋体"),     QStringLiteral("华文中宋"),
                                   QStringLiteral("华文行楷"), QStringLiteral("楷体"),
                                   QStringLiteral("华文新魏"), QStringLiteral("方正隶书繁"),
                                   QStringLiteral("黑体")};
        for (const QString& name : names) {
            // Each name is matched both plain and with ":bold", so a bold request must resolve to
            // the same family.
            for (const QString& style : {QString(), QStringLiteral(":bold")}) {
                QProcess p;
                p.setProcessEnvironment(env);
                p.start(QStringLiteral("fc-match"),
                        {QStringLiteral("-f"), QStringLiteral("%{family[0]}"), name + style});
                // If fc-match is missing or hangs past 30 s, waitForFinished returns false and the
                // test fails here.
                QVERIFY(p.waitForFinished(30000));
                QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), resolveFontFamily(name));
                // Any fontconfig warning, such as one from a malformed rule file, shows up on
                // standard error and fails the row.
                QVERIFY2(p.readAllStandardError().isEmpty(), qPrintable(name));
            }
        }
    }

    // An Extension-B character in Song or Kai text is drawn in a Song face,
    // the same by the painter's families and by fontconfig's rules: one the
    // substitutes have (𨿸) and one only the extension face has (𠀁).
    void extensionBCharactersComeFromASongFace_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("face");
        const QString serif = QStringLiteral("Noto Serif CJK SC");
        // The first extension face is the one expected for characters that the substitute faces
        // lack.
        const QString hana = extensionFaces().constFirst();
        QTest::newRow("宋体 𨿸") << QStringLiteral("宋体") << QStringLiteral("𨿸") << serif;
        QTest::newRow("宋体 𠀁") << QStringLiteral("宋体") << QStringLiteral("𠀁") << hana;
        QTest::newRow("华文中宋 𠀁") << QStringLiteral("华文中宋") << QStringLiteral("𠀁") << hana;
        QTest::newRow("楷体 𨿸") << QStringLiteral("楷体") << QStringLiteral("𨿸") << serif;
        QTest::newRow("楷体 𠀁") << QStringLiteral("楷体") << QStringLiteral("𠀁") << hana;
    }
    void extensionBCharactersComeFromASongFace()
    {
        QFETCH(QString, name);
        QFETCH(QString, character);
        QFETCH(QString, face);
        // The rows naming the extension face can only pass where that face is installed, so the
        // test is skipped otherwise.
        if (!QFontDatabase::hasFamily(extensionFaces().constFirst()))
            QSKIP("fonts-hanazono is not installed");
        QFont font;
        // The painter draws with this family list, so Qt's fallback within it decides which face
        // supplies the character.
        font.setFamilies(drawingFamilies(resolveFontFamily(name)));
        font.setPixelSize(40);
        QTextLayout layout(character, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        // A single glyph run means exactly one face drew the character.
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.constLast().rawFont().familyName(), face);

        QTemporaryDir config;
        QVERIFY(QDir().mkpath(config.filePath(QStringLiteral("fontconfig/conf.d"))));
        QFile file(config.filePath(QStringLiteral("fontconfig/conf.d/50-test.conf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fontconfigSubstitutes().toUtf8());
        file.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("fc-match"),
                {QStringLiteral("-f"), QStringLiteral("%{family[0]}"),
                 name + QStringLiteral(":charset=%1").arg(character.toUcs4().constFirst(), 0, 16)});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), face);
    }
};

// QTEST_MAIN creates the GUI application object that QFontDatabase, QFontMetricsF and QTextLayout
// need before any font is queried.
QTEST_MAIN(TestFontResolver)
#include "tst_fontresolver.moc"
