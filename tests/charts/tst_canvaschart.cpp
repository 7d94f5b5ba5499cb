#include "charts/CanvasChart.h"
#include "charts/ChartRegistration.h"
#include "charts/FiveGenerationLayout.h"
#include "editor/GenealogyFixture.h"
#include "editor/MainWindow.h"
#include "editor/MainWindowTestSupport.h"
#include "platform/canvas/DesignCanvas.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/ui/WindowRegistry.h"

#include <QGroupBox>
#include <QTreeWidget>
#include <QtTest>

#include <map>

using charts::ChartShape;
using charts::ChartShapeRole;
using Role = charts::ChartShapeRole;

namespace
{

// A tree kept in memory: parent bh -> children in database order.
struct Tree {
    std::map<int, std::vector<store::VolumeRow>> children;
    std::vector<store::VolumeRow> first;

    void add(int bh, int parent, const std::string& mz, int sdh = 1, const std::string& fz = {})
    {
        store::VolumeRow row;
        row.bh = bh;
        row.fbh = parent;
        row.mz = mz;
        row.sdh = sdh;
        row.fz = fz;
        (parent == 0 ? first : children[parent]).push_back(row);
    }
    std::vector<ChartShape> layout(const std::string& title = "长房世系", bool trad = false) const
    {
        return charts::layoutFiveGenerationChart(
            first,
            [this](int bh) {
                auto it = children.find(bh);
                return it == children.end() ? std::vector<store::VolumeRow>{} : it->second;
            },
            title, trad);
    }
};

QRect bounds(const ChartShape& s)
{
    return QRect(s.left, s.top, s.width, s.height);
}

std::vector<ChartShape> withRole(const std::vector<ChartShape>& shapes, Role role)
{
    std::vector<ChartShape> out;
    for (const ChartShape& s : shapes)
        if (s.role == role)
            out.push_back(s);
    return out;
}

// The member box whose text begins with the character.
QRect box(const std::vector<ChartShape>& shapes, const std::string& firstChar)
{
    for (const ChartShape& s : shapes)
        if (s.role == Role::MemberBox && s.text.rfind(firstChar, 0) == 0)
            return bounds(s);
    return {};
}

} // namespace

class TestCanvasChart : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void init() { ui::clearWindows(); }

    void oneMemberWithoutChildren()
    {
        Tree t;
        t.add(2, 0, "张三", 7, "张祖长子");
        const auto shapes = t.layout();
        // Box, stub, relation box, its stub, bar, drop; five labels; title.
        QCOMPARE(int(shapes.size()), 12);
        QCOMPARE(bounds(shapes[0]), QRect(100, 450, 48, 155));
        QCOMPARE(shapes[0].kind, int(charts::TextBoxShape));
        QCOMPARE(QString::fromStdString(shapes[0].text), QStringLiteral("张\r\n \r\n三"));
        QCOMPARE(bounds(shapes[1]), QRect(120, 400, 6, 50));
        QCOMPARE(shapes[1].kind, int(charts::VerticalLineShape));
        QCOMPARE(bounds(shapes[2]), QRect(100, 195, 48, 205));
        QCOMPARE(QString::fromStdString(shapes[2].text), QStringLiteral("张\r\n祖\r\n长\r\n子"));
        QCOMPARE(bounds(shapes[3]), QRect(120, 150, 6, 50));
        QCOMPARE(bounds(shapes[4]), QRect(126, 145, 0, 4));
        QCOMPARE(shapes[4].kind, int(charts::HorizontalLineShape));
        QCOMPARE(bounds(shapes[5]), QRect(120, 100, 6, 100));
        for (int k = 1; k <= 5; ++k) {
            QCOMPARE(shapes[5 + k].role, Role::GenerationLabel);
            QCOMPARE(bounds(shapes[5 + k]), QRect(6, 250 * (k - 1) + 500, 72, 48));
            QCOMPARE(shapes[5 + k].text, std::to_string(6 + k));
        }
        // An 8-byte title over x 100 cannot be centred: it starts at 50.
        QCOMPARE(shapes[11].role, Role::Title);
        QCOMPARE(bounds(shapes[11]), QRect(50, 36, 216, 80));
        QCOMPARE(shapes[11].text, std::string("长房世系"));
    }

    void twoLeavesUnderOneMember()
    {
        Tree t;
        t.add(2, 0, "甲");
        t.add(3, 2, "乙");
        t.add(4, 2, "丙");
        const auto shapes = t.layout();
        QCOMPARE(box(shapes, "乙"), QRect(100, 700, 48, 155));
        QCOMPARE(box(shapes, "丙"), QRect(200, 700, 48, 155));
        QCOMPARE(box(shapes, "甲"), QRect(150, 450, 48, 155));
        const auto bars = withRole(shapes, Role::Bar);
        const auto drops = withRole(shapes, Role::Drop);
        QCOMPARE(bounds(bars[0]), QRect(128, 645, 100, 4));
        QCOMPARE(bounds(drops[0]), QRect(170, 600, 6, 50));
        QCOMPARE(bounds(bars[1]), QRect(176, 145, 0, 4));
        QCOMPARE(bounds(drops[1]), QRect(170, 100, 6, 100));
        // Descendants are drawn before their parent.
        QCOMPARE(shapes[0].text.rfind("乙", 0), 0u);
    }

    void parentsStandMidwayOverTheirChildren()
    {
        Tree t;
        t.add(2, 0, "根");
        t.add(3, 2, "甲");
        t.add(4, 2, "乙");
        t.add(5, 3, "子");
        t.add(6, 3, "丑");
        t.add(7, 4, "寅");
        t.add(8, 0, "次");
        t.add(9, 8, "卯");
        t.add(10, 8, "辰");
        t.add(11, 8, "巳");
        const auto shapes = t.layout();
        QCOMPARE(box(shapes, "甲").left(), 150);
        QCOMPARE(box(shapes, "乙").left(), 300);
        QCOMPARE(box(shapes, "根").left(), 225);
        QCOMPARE(box(shapes, "卯").left(), 400);
        QCOMPARE(box(shapes, "巳").left(), 600);
        QCOMPARE(box(shapes, "次").left(), 500);
        // The level-1 bar joins the first and the last level-1 member.
        const auto bars = withRole(shapes, Role::Bar);
        QCOMPARE(bounds(bars.back()), QRect(251, 145, 275, 4));
        QCOMPARE(bounds(withRole(shapes, Role::Drop).back()), QRect(382, 100, 6, 50));
    }

    void fifthLevelIsTheLast()
    {
        Tree t;
        for (int bh = 2; bh <= 8; ++bh)
            t.add(bh, bh == 2 ? 0 : bh - 1, std::string("代") + std::to_string(bh), bh);
        const auto shapes = t.layout();
        const auto boxes = withRole(shapes, Role::MemberBox);
        QCOMPARE(int(boxes.size()), 5); // rows 7 and 8 lie below level 5
        QCOMPARE(bounds(boxes[0]), QRect(100, 1440, 48, 155));
        QCOMPARE(bounds(shapes[1]), QRect(118, 1400, 6, 48));
        QCOMPARE(bounds(shapes[2]), QRect(128, 1395, 0, 4));
        QCOMPARE(bounds(shapes[3]), QRect(120, 1350, 6, 100));
        QCOMPARE(withRole(shapes, Role::GenerationLabel)[4].text, std::string("6"));
    }

    void titleCentredOverTheFirstLevel()
    {
        Tree t;
        for (int i = 0; i < 9; ++i)
            t.add(2 + i, 0, "子");
        const auto title = withRole(t.layout(), Role::Title);
        QCOMPARE(bounds(title[0]), QRect(388, 36, 216, 80));
    }

    void namesAndTexts()
    {
        Tree t;
        t.add(2, 0, "东", 1, "张祖长子");
        t.add(3, 2, "张国强", 2);
        const auto plain = t.layout();
        QCOMPARE(box(plain, "东"), QRect(100, 450, 48, 155));
        QCOMPARE(QString::fromStdString(withRole(plain, Role::MemberBox)[1].text),
                 QStringLiteral("东\r\n \r\n"));
        QCOMPARE(QString::fromStdString(withRole(plain, Role::MemberBox)[0].text),
                 QStringLiteral("张\r\n \r\n国"));
        const auto trad = t.layout("长房", true);
        QCOMPARE(QString::fromStdString(withRole(trad, Role::MemberBox)[1].text),
                 QStringLiteral("東\r\n \r\n"));
        QCOMPARE(QString::fromStdString(withRole(trad, Role::MemberBox)[0].text),
                 QStringLiteral("張\r\n \r\n國"));
        QCOMPARE(QString::fromStdString(withRole(trad, Role::RelationBox)[0].text),
                 QStringLiteral("张\r\n祖\r\n长\r\n子"));
        QCOMPARE(QString::fromStdString(withRole(trad, Role::Title)[0].text),
                 QStringLiteral("長房"));
        QCOMPARE(withRole(trad, Role::GenerationLabel)[0].text, std::string("1"));
    }

    // Imported names may hold tabs and line breaks: a tab takes a character's
    // place as a full-width space, a break takes none.
    void tabsAndBreaksInNames()
    {
        Tree t;
        t.add(2, 0, "张\n国\t强", 1, "\t张祖长子");
        const auto shapes = t.layout();
        QCOMPARE(QString::fromStdString(withRole(shapes, Role::MemberBox)[0].text),
                 QStringLiteral("张\r\n \r\n国"));
        QCOMPARE(QString::fromStdString(withRole(shapes, Role::RelationBox)[0].text),
                 QStringLiteral("　\r\n张\r\n祖\r\n长"));
    }

    void emptyDirectoryDrawsTheTitleAlone()
    {
        Tree t;
        const auto shapes = t.layout("空房");
        QCOMPARE(int(shapes.size()), 1);
        QCOMPARE(bounds(shapes[0]), QRect(50, 36, 108, 80));
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QPoint>("topLeft");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("kept");
        const QPoint at(100, 450);
        QTest::newRow("left") << 37 << 0 << QPoint(95, 450) << 0 << true;
        QTest::newRow("up") << 38 << 0 << QPoint(100, 445) << 0 << true;
        QTest::newRow("right") << 39 << 0 << QPoint(105, 450) << 0 << true;
        QTest::newRow("down") << 40 << 0 << QPoint(100, 455) << 0 << true;
        QTest::newRow("delete") << 46 << 0 << QPoint() << 0 << false;
        QTest::newRow("other key") << 65 << 0 << at << 0 << true;
        QTest::newRow("ctrl left") << 37 << 1 << at << 100 << true;
        QTest::newRow("ctrl up") << 38 << 1 << at << 100 << true;
        QTest::newRow("ctrl right") << 39 << 1 << at << -100 << true;
        QTest::newRow("ctrl down") << 40 << 1 << at << -100 << true;
        QTest::newRow("ctrl delete") << 46 << 1 << at << 0 << true;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QPoint, topLeft);
        QFETCH(int, number);
        QFETCH(bool, kept);
        canvas::DesignCanvas c;
        Tree t;
        t.add(2, 0, "张三");
        charts::drawChartShapes(c, t.layout());
        const int id = c.shapeIds().first();
        const int other = c.shapeIds().at(1);
        c.selectShape(id);
        charts::onChartCanvasKeyDown(c, key, modifiers);
        QCOMPARE(c.hasShape(id), kept);
        if (kept) {
            QCOMPARE(c.shapeBounds(id).topLeft(), topLeft);
            QCOMPARE(c.shapeNumber(id), number);
        }
        QCOMPARE(c.shapeBounds(other), QRect(120, 400, 6, 50)); // not selected
    }

    void keysWithoutSelectionChangeNothing()
    {
        canvas::DesignCanvas c;
        Tree t;
        t.add(2, 0, "张三");
        charts::drawChartShapes(c, t.layout());
        const int count = c.shapeIds().size();
        charts::attachChartKeys(c);
        charts::attachChartKeys(c);             // once only: one key press moves once
        charts::drawChartShapes(c, t.layout()); // keys still reach a redrawn chart
        QTest::keyClick(&c, Qt::Key_Delete);
        QCOMPARE(c.shapeIds().size(), count);
        const int id = c.shapeIds().first();
        // A click on the box's text selects the box.
        c.resize(400, 700);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        QTest::mouseClick(c.viewport(), Qt::LeftButton, {}, c.mapFromScene(QPointF(124, 470)));
        QCOMPARE(c.selectedShapeIds(), QList<int>{id});
        QTest::keyClick(&c, Qt::Key_Left);
        QCOMPARE(c.shapeBounds(id).left(), 95);
        QTest::keyClick(&c, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(c.shapeNumber(id), 100);
        QTest::keyClick(&c, Qt::Key_Delete);
        QCOMPARE(c.shapeIds().size(), count - 1);
    }

    void drawnStyles()
    {
        canvas::DesignCanvas c;
        Tree t;
        t.add(2, 0, "张三", 1, "张祖长子");
        charts::drawChartShapes(c, t.layout());
        const QList<int> ids = c.shapeIds();
        QCOMPARE(ids.size(), 12);
        QCOMPARE(c.shapeText(ids[0]), QStringLiteral("张\n \n三"));
        QCOMPARE(c.shapeBounds(ids[4]), QRect(126, 145, 0, 4));
        // Drawing again replaces the old shapes.
        charts::drawChartShapes(c, t.layout());
        QCOMPARE(c.shapeIds().size(), 12);
        QVERIFY(c.shapeIds().first() > ids.last());
    }

    // Selecting a directory in the main window draws that directory, found
    // by its number: two directories share the name 长房.
    void mainWindowDrawsTheSelectedDirectory()
    {
        GenealogyFixture g;
        g.addVolumes(1);
        g.addRow("卷零一", 1, "长房", 0, 1);
        g.addRow("卷零一", 2, "长房", 0, 2);
        g.addRow("卷零一", 3, "张发", 1, 11, "张祖长子");
        g.addRow("卷零一", 4, "张国", 3, 12, "张发长子");
        g.addRow("卷零一", 5, "李四", 2, 21, "李祖次子");
        g.addRow("卷零一", 6, "李五", 2, 21, "李祖三子");
        charts::registerChartWindows();
        ui::ScriptedDialogService script;
        editor::MainWindow w;
        mainwindowtest::selectVolume(&w, 0);
        QTreeWidget* content = mainwindowtest::tree(&w, "树型框_卷内容");
        QCOMPARE(content->topLevelItemCount(), 2);
        content->setCurrentItem(content->topLevelItem(1));
        canvas::DesignCanvas* c = w.designCanvas();
        QStringList texts;
        for (int id : c->shapeIds())
            texts << c->shapeText(id);
        QVERIFY2(texts.contains(QStringLiteral("李\n \n四")), qPrintable(texts.join(u'|')));
        QVERIFY(texts.contains(QStringLiteral("李\n \n五")));
        QVERIFY(!texts.contains(QStringLiteral("张\n \n发")));
        QVERIFY(texts.contains(QStringLiteral("21")));
        QCOMPARE(texts.last(), QStringLiteral("长房"));
        QCOMPARE(w.findChild<QGroupBox*>(QStringLiteral("分组框_世系图"))->title(),
                 QStringLiteral("长房五代世系图"));

        content->setCurrentItem(content->topLevelItem(0));
        texts.clear();
        for (int id : c->shapeIds())
            texts << c->shapeText(id);
        QVERIFY(texts.contains(QStringLiteral("张\n \n国")));
        QVERIFY(!texts.contains(QStringLiteral("李\n \n四")));
        QVERIFY(texts.contains(QStringLiteral("11")));
    }

    // The chart opens with its title and the root below it in sight: a narrow
    // directory at the top-left corner, labels included; a wide one, whose
    // root stands far to the right over its many descendants, scrolled to it.
    void chartOpensOnTitleAndRoot_data()
    {
        QTest::addColumn<int>("grandchildren");
        QTest::addColumn<bool>("atOrigin");
        QTest::newRow("narrow, two grandsons") << 2 << true;
        QTest::newRow("wide, sixty grandsons") << 60 << false;
    }
    void chartOpensOnTitleAndRoot()
    {
        QFETCH(int, grandchildren);
        QFETCH(bool, atOrigin);
        GenealogyFixture g;
        g.addVolumes(1);
        g.addRow("卷零一", 1, "始祖一图", 0, 1);
        g.addRow("卷零一", 2, "王兴", 1, 1, "始迁祖");
        const char* given[] = {"德", "仁", "义", "礼", "智", "信"};
        for (int i = 0; i < 6; ++i)
            g.addRow("卷零一", 3 + i, std::string("王") + given[i], 2, 2, "王兴之子");
        for (int i = 0; i < grandchildren; ++i)
            g.addRow("卷零一", 10 + i, "王守" + std::to_string(i + 1), 3 + i % 6, 3, "");
        charts::registerChartWindows();
        ui::ScriptedDialogService script;
        editor::MainWindow w;
        w.resize(1366, 728);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        mainwindowtest::selectVolume(&w, 0);
        QTreeWidget* content = mainwindowtest::tree(&w, "树型框_卷内容");
        content->setCurrentItem(content->topLevelItem(0));
        QCoreApplication::processEvents();

        canvas::DesignCanvas* c = w.designCanvas();
        const QList<int> ids = c->shapeIds();
        QCOMPARE(c->shapeText(ids.last()), QStringLiteral("始祖一图"));
        QRect root;
        QRect firstLabel;
        for (int id : ids) {
            if (c->shapeText(id) == QStringLiteral("王\n \n兴"))
                root = c->shapeBounds(id);
            if (c->shapeText(id) == QStringLiteral("1"))
                firstLabel = c->shapeBounds(id);
        }
        QVERIFY(!root.isNull() && !firstLabel.isNull());
        const QRectF seen = c->mapToScene(c->viewport()->rect()).boundingRect();
        const QRect title = c->shapeBounds(ids.last());
        QVERIFY2(seen.contains(QRectF(title)) && seen.contains(QRectF(root)),
                 qPrintable(QStringLiteral("in sight %1,%2 %3x%4; title at %5, root at %6")
                                .arg(seen.left())
                                .arg(seen.top())
                                .arg(seen.width())
                                .arg(seen.height())
                                .arg(title.left())
                                .arg(root.left())));
        QCOMPARE(seen.contains(QRectF(firstLabel)), atOrigin);
    }
};

QTEST_MAIN(TestCanvasChart)
#include "tst_canvaschart.moc"
