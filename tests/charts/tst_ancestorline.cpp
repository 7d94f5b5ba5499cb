#include "charts/AncestorLine.h"
#include "charts/ChartRegistration.h"
#include "editor/GenealogyFixture.h"
#include "editor/MainWindow.h"
#include "editor/MainWindowTestSupport.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/ui/WindowRegistry.h"
#include "sheets/ExcelSession.h"
#include "sheets/OutputSession.h"
#include "sheets/SheetHelpers.h"
#include "store/GenealogyStore.h"
#include "support/QtStrings.h"
#include "support/SheetCells.h"

#include <QAction>
#include <QTreeWidgetItemIterator>
#include <QtTest>

#include <filesystem>

using testsupport::cellText;
using testsupport::qlist;

namespace
{

// 卷零一: directory 1; 2 甲 (1) - 3 乙 (2) - 4 丙 (3) by zfbh; 5 戊 (3) with a
// missing father; 6 己 (2) whose father is the directory; 7 庚 (5) and 8 辛 (4)
// fathers of each other; 9 壬 (12) son of 4.
void fillVolume(GenealogyFixture& g)
{
    g.addVolumes(1);
    g.addRow("卷零一", 1, "长房", 0, 1);
    g.addRow("卷零一", 2, "甲", 1, 1);
    g.addRow("卷零一", 3, "乙", 2, 2);
    g.addRow("卷零一", 4, "丙", 3, 3);
    g.addRow("卷零一", 5, "戊", 4, 3);
    g.addRow("卷零一", 6, "己", 2, 2);
    g.addRow("卷零一", 7, "庚", 2, 5);
    g.addRow("卷零一", 8, "辛", 2, 4);
    g.addRow("卷零一", 9, "壬壬", 4, 12);
    g.exec("update 卷零一 set zfbh=99 where bh=5");
    g.exec("update 卷零一 set zfbh=1 where bh=6");
    g.exec("update 卷零一 set zfbh=8 where bh=7");
    g.exec("update 卷零一 set zfbh=7 where bh=8");
    g.exec("update 卷零一 set zfbh=4, sdh=12 where bh=9");
}

} // namespace

class TestAncestorLine : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void init()
    {
        ui::clearWindows();
        sheets::releaseExcelSession();
    }

    void rowText_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("sdh");
        QTest::addColumn<QString>("text");
        QTest::newRow("one step") << 1 << 1 << "7" << QStringLiteral("└07张三");
        QTest::newRow("earliest") << 3 << 3 << "1" << QStringLiteral("◎01张三");
        QTest::newRow("middle") << 3 << 2 << "2" << QStringLiteral("　└02张三");
        QTest::newRow("member") << 3 << 1 << "3" << QStringLiteral("　　└03张三");
        QTest::newRow("ten and above") << 2 << 1 << "12" << QStringLiteral("　└12张三");
        QTest::newRow("empty generation") << 1 << 1 << "" << QStringLiteral("└0张三");
        QTest::newRow("indent capped")
            << 100 << 1 << "99" << QString(80, QChar(0x3000)) + QStringLiteral("└99张三");
    }
    void rowText()
    {
        QFETCH(int, count);
        QFETCH(int, step);
        QFETCH(QString, sdh);
        QFETCH(QString, text);
        QCOMPARE(
            QString::fromStdString(charts::ancestorRowText(count, step, sdh.toStdString(), "张三")),
            text);
    }

    void climb_data()
    {
        QTest::addColumn<int>("bh");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("smallest generation") << 2 << QStringList{QStringLiteral("└01甲")};
        QTest::newRow("three steps")
            << 4
            << QStringList{QStringLiteral("◎01甲"), QStringLiteral("　└02乙"),
                           QStringLiteral("　　└03丙")};
        QTest::newRow("missing father") << 5 << QStringList{QStringLiteral("└03戊")};
        QTest::newRow("father is a directory") << 6 << QStringList{QStringLiteral("└02己")};
        QTest::newRow("directory row") << 1 << QStringList{};
        QTest::newRow("no such row") << 77 << QStringList{};
        QTest::newRow("fathers in a loop")
            << 7 << QStringList{QStringLiteral("◎04辛"), QStringLiteral("　└05庚")};
        QTest::newRow("generation 12")
            << 9
            << QStringList{QStringLiteral("◎01甲"), QStringLiteral("　└02乙"),
                           QStringLiteral("　　└03丙"), QStringLiteral("　　　└12壬壬")};
    }
    void climb()
    {
        QFETCH(int, bh);
        QFETCH(QStringList, rows);
        GenealogyFixture g;
        fillVolume(g);
        QCOMPARE(qlist(charts::ancestorLineRows(g.db(), "卷零一", bh)), rows);
    }

    // Title in the chosen font, rows from C3 in the default font; the page
    // keeps its default set-up.
    void sheetLayout()
    {
        sheets::openExcelSession();
        const office::PageSetup defaults = sheets::activeSheet()->pageSetup();
        charts::writeAncestorLine("题", "华文中宋", {"◎01甲", "　└02乙"});
        const office::Sheet& sheet = *sheets::activeSheet();
        QCOMPARE(sheet.fontName(sheet.format(1, 3)), std::string("华文中宋"));
        QCOMPARE(sheet.format(1, 3).fontSize, 15.0f);
        QVERIFY(sheet.format(1, 3).bold);
        QCOMPARE(sheet.rowHeight(1), 50.0);
        QVERIFY(sheet.text(2, 3).empty());
        QCOMPARE(std::string(sheet.text(4, 3)), std::string("　└02乙"));
        for (int row : {3, 4}) {
            QCOMPARE(sheet.fontName(sheet.format(row, 3)), std::string());
            QCOMPARE(sheet.format(row, 3).fontSize, 12.0f);
            QVERIFY(!sheet.format(row, 3).bold);
        }
        QCOMPARE(sheet.columnWidth(1), 3.36);
        QCOMPARE(sheet.columnWidth(2), 1.0);
        QVERIFY(sheet.pageSetup() == defaults);
    }

    void nothingSelectedWritesNothing()
    {
        GenealogyFixture g;
        fillVolume(g);
        charts::registerChartWindows();
        ui::ScriptedDialogService script;
        editor::MainWindow w;
        mainwindowtest::selectVolume(&w, 0);
        w.menuAction(QStringLiteral("世系_寻根问祖"))->trigger();
        QCOMPARE(script.messages(),
                 QStringList{QStringLiteral("你还没有选择要寻根问祖的人呢,,请先选择!")});
        QVERIFY(
            !std::filesystem::exists(store::genealogyFolder(GenealogyFixture::kId) / "寻根问祖图"));
    }

    // The toolbar button writes the selected member's line, found by number
    // although another row bears the same name.
    void toolbarWritesTheSelectedMember()
    {
        GenealogyFixture g;
        fillVolume(g);
        g.addRow("卷零一", 10, "丙", 1, 1); // same name, other row
        store::programState().outputFont = "华文中宋";
        QVERIFY(store::saveStartSettings("湖南长沙", "张氏宗谱", "百忍堂"));
        charts::registerChartWindows();
        ui::ScriptedDialogService script;
        editor::MainWindow w;
        mainwindowtest::selectVolume(&w, 0);
        QTreeWidget* content = mainwindowtest::tree(&w, "树型框_卷内容");
        QTreeWidgetItem* item = nullptr;
        for (int depth = 0; depth < 4 && !item; ++depth) {
            QList<QTreeWidgetItem*> unloaded;
            for (QTreeWidgetItemIterator it(content); *it; ++it) {
                if ((*it)->data(0, Qt::UserRole).toInt() == 4)
                    item = *it;
                if ((*it)->childCount() == 1 && (*it)->child(0)->data(0, Qt::UserRole).toInt() == 0)
                    unloaded << *it;
            }
            for (QTreeWidgetItem* parent : unloaded)
                w.fillContentTree(parent);
        }
        QVERIFY(item);
        content->setCurrentItem(item);
        QCOMPARE(store::programState().selectedBh, std::string("4"));
        script.clear();
        w.toolbarAction(17)->trigger();

        const auto file =
            store::genealogyFolder(GenealogyFixture::kId) / "寻根问祖图" / "丙_寻根问祖图.xlsx";
        QCOMPARE(script.messages().first(),
                 QStringLiteral("OK!文件已经保存至") + QString::fromStdString(file.string()));
        QVERIFY(std::filesystem::exists(file));
        QVERIFY(sheets::openWorkbookFile(file.string()));
        QCOMPARE(QString::fromStdString(sheets::readCellText(1, 1, 3)),
                 QString::fromStdString(GenealogyFixture::kId) +
                     QStringLiteral("[卷零一]_丙_寻根问祖图"));
        QCOMPARE(QString::fromStdString(sheets::readCellText(1, 2, 3)), QString());
        QCOMPARE(QString::fromStdString(sheets::readCellText(1, 3, 3)), QStringLiteral("◎01甲"));
        QCOMPARE(QString::fromStdString(sheets::readCellText(1, 5, 3)),
                 QStringLiteral("　　└03丙"));
        QCOMPARE(QString::fromStdString(sheets::readCellText(1, 6, 3)), QString());
    }

    // In traditional mode the title and the file carry the name as the tree
    // shows it; the rows keep the stored names.
    void traditionalModeKeepsStoredRows()
    {
        GenealogyFixture g;
        g.addVolumes(1);
        g.addRow("卷零一", 1, "长房", 0, 1);
        g.addRow("卷零一", 2, "张国", 1, 1);
        g.addRow("卷零一", 3, "张华", 2, 2);
        QVERIFY(store::saveStartSettings("湖南长沙", "张氏宗谱", "百忍堂"));
        store::programState().textMode = store::Traditional;
        charts::registerChartWindows();
        ui::ScriptedDialogService script;
        editor::MainWindow w;
        mainwindowtest::selectVolume(&w, 0);
        QTreeWidget* content = mainwindowtest::tree(&w, "树型框_卷内容");
        w.fillContentTree(content->topLevelItem(0));
        w.fillContentTree(content->topLevelItem(0)->child(0));
        content->setCurrentItem(content->topLevelItem(0)->child(0)->child(0));
        QCOMPARE(store::programState().selectedBh, std::string("3"));
        script.clear();
        w.menuAction(QStringLiteral("世系_寻根问祖"))->trigger();
        const auto file =
            store::genealogyFolder(GenealogyFixture::kId) / "寻根问祖图" / "張華_寻根问祖图.xlsx";
        QVERIFY(std::filesystem::exists(file));
        QVERIFY(sheets::openWorkbookFile(file.string()));
        const office::Sheet& sheet = *sheets::activeSheet();
        QCOMPARE(cellText(sheet, 1, 3), QString::fromStdString(GenealogyFixture::kId) +
                                            QStringLiteral("[卷零一]_張華_寻根问祖图"));
        QCOMPARE(cellText(sheet, 3, 3), QStringLiteral("◎01张国"));
        QCOMPARE(cellText(sheet, 4, 3), QStringLiteral("　└02张华"));
    }
};

QTEST_MAIN(TestAncestorLine)
#include "tst_ancestorline.moc"
