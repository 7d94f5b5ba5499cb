#include "GenealogyFixture.h"
#include "MainWindowTestSupport.h"
#include "editor/EditingRegistration.h"
#include "editor/MainWindow.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/ui/WindowRegistry.h"
#include "store/PhotoFiles.h"
#include "store/ProgramState.h"
#include "support/Controls.h"
#include "support/OrientedJpeg.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using editor::MainWindow;

using namespace mainwindowtest;

namespace
{

void fill(GenealogyFixture& g)
{
    g.addVolumes(1);
    g.addRow("卷零一", 1, "长房", 0, 1);
    g.addRow("卷零一", 2, "二房", 0, 2);
    g.addRow("卷零一", 3, "德华", 1, 20, "某长子");
    g.addRow("卷零一", 4, "正林", 3, 21, "德华长子");
}

// Volume 1 shown with 长房 and 德华 opened.
void openDeHua(MainWindow& w)
{
    selectVolume(&w, 0);
    contentItem(&w, QStringLiteral("长房"))->setExpanded(true);
    contentItem(&w, QStringLiteral("德华"))->setExpanded(true);
}

// Names the member in the member dialog and saves.
int saveNamed(QDialog* d, const QString& name)
{
    testsupport::edit(d, "编辑框_名字")->setText(name);
    testsupport::click(d, "按钮_保存");
    return d->result();
}

} // namespace

class TestMainWindowEditing : public QObject
{
    Q_OBJECT
  private Q_SLOTS:
    void init()
    {
        ui::clearWindows();
        editor::registerEditingWindows();
    }

    void insertSiblingThroughTheMenu()
    {
        GenealogyFixture g;
        fill(g);
        ui::ScriptedDialogService script;
        MainWindow w;
        tree(&w, "树型框_谱卷目录")->setCurrentItem(tree(&w, "树型框_谱卷目录")->topLevelItem(0));
        contentItem(&w, QStringLiteral("长房"))->setExpanded(true);
        selectRow(&w, QStringLiteral("德华"));
        w.findChild<QPlainTextEdit*>(QStringLiteral("编辑框_生平事迹"))
            ->setPlainText(QStringLiteral("x"));
        script.onDialog([](QDialog* d) { return saveNamed(d, QStringLiteral("德明")); });
        QAction* sibling = w.menuAction(QStringLiteral("插入同辈"));
        QVERIFY(sibling && sibling->isEnabled());
        sibling->trigger();
        QCOMPARE(script.messages().last(), QStringLiteral("插入记录成功"));
        QCOMPARE(g.text("select mz from 卷零一 where bh=5"), std::string("德明"));
        QVERIFY(w.findChild<QPlainTextEdit*>(QStringLiteral("编辑框_生平事迹"))
                    ->toPlainText()
                    .isEmpty());
        contentItem(&w, QStringLiteral("长房"))->setExpanded(true);
        QVERIFY(contentItem(&w, QStringLiteral("德明")));
    }

    void siblingPresetsAfterAChildWithBirthOrderOne()
    {
        GenealogyFixture g;
        fill(g);
        ui::ScriptedDialogService script;
        MainWindow w;
        openDeHua(w);
        selectRow(&w, QStringLiteral("正林"));
        int opened = 0;
        QString relation, order, father;
        script.onDialog([&](QDialog* d) {
            if (++opened == 2) {
                relation = d->findChild<QComboBox*>(QStringLiteral("组合框_关系"))->currentText();
                order = d->findChild<QComboBox*>(QStringLiteral("组合框_排行"))->currentText();
                father = d->findChild<QLineEdit*>(QStringLiteral("编辑框_父名"))->text();
            }
            return saveNamed(d, opened == 1 ? QStringLiteral("明") : QStringLiteral("亮"));
        });
        w.menuAction(QStringLiteral("插入子代"))->trigger(); // birth order left at 一
        QCOMPARE(g.text("select fz || ph from 卷零一 where bh=5"), std::string("正林一"));
        QCOMPARE(tree(&w, "树型框_卷内容")->currentItem()->text(0), QStringLiteral("明"));
        w.menuAction(QStringLiteral("插入同辈"))->trigger();
        QCOMPARE(opened, 2);
        QCOMPARE(relation, QStringLiteral("子"));
        QCOMPARE(order, QStringLiteral("2"));
        QCOMPARE(father, QStringLiteral("正林"));
        QCOMPARE(g.text("select fz from 卷零一 where bh=6"), std::string("正林次子"));
    }

    void treeShowsTheChangedRow()
    {
        GenealogyFixture g;
        fill(g);
        ui::ScriptedDialogService script;
        MainWindow w;
        openDeHua(w);
        QTreeWidget* content = tree(&w, "树型框_卷内容");
        auto* panel = w.findChild<QGroupBox*>(QStringLiteral("分组框_个人生平"));
        auto typeName = [&script](const QString& name) {
            script.onDialog([name](QDialog* d) { return saveNamed(d, name); });
        };

        // Insert: the new row is selected, the open branches stay open.
        selectRow(&w, QStringLiteral("德华"));
        typeName(QStringLiteral("德明"));
        w.menuAction(QStringLiteral("插入同辈"))->trigger();
        QCOMPARE(content->currentItem()->text(0), QStringLiteral("德明"));
        QVERIFY(contentItem(&w, QStringLiteral("正林"))); // 德华 still open
        QCOMPARE(store::programState().selectedBh, std::string("5"));

        // Rename: the row keeps its place and the panel shows the new name.
        selectRow(&w, QStringLiteral("德华"));
        typeName(QStringLiteral("德辉"));
        w.menuAction(QStringLiteral("修改记录"))->trigger();
        QCOMPARE(content->currentItem()->text(0), QStringLiteral("德辉"));
        QCOMPARE(panel->title(), QStringLiteral("某长子[德辉]的资料"));
        QVERIFY(contentItem(&w, QStringLiteral("正林")));

        // Delete: the parent is selected; after a directory, nothing.
        selectRow(&w, QStringLiteral("正林"));
        script.answer(0);
        w.menuAction(QStringLiteral("删除记录"))->trigger();
        QCOMPARE(script.messages().last(), QStringLiteral("删除成功！"));
        QCOMPARE(content->currentItem()->text(0), QStringLiteral("德辉"));
        QVERIFY(!contentItem(&w, QStringLiteral("正林")));
        selectRow(&w, QStringLiteral("二房"));
        script.answer(0);
        w.toolbarAction(7)->trigger();
        QCOMPARE(roots(&w), QStringList{QStringLiteral("长房")});
        QVERIFY(store::programState().selectedBh.empty());
        QVERIFY(!w.menuAction(QStringLiteral("修改记录"))->isEnabled());
    }

    void expandAllLoadsEveryLevel()
    {
        GenealogyFixture g;
        fill(g);
        g.addRow("卷零一", 5, "明", 4, 22, "正林长子");
        g.addRow("卷零一", 6, "亮", 5, 23, "明长子");
        ui::ScriptedDialogService script;
        MainWindow w;
        w.show();
        selectVolume(&w, 0);
        selectRow(&w, QStringLiteral("长房"));
        QTreeWidget* content = tree(&w, "树型框_卷内容");
        QTest::keyClick(content, Qt::Key_Asterisk);
        QTreeWidgetItem* deepest = contentItem(&w, QStringLiteral("亮"));
        QVERIFY(deepest);
        QCOMPARE(deepest->childCount(), 0);
        for (QTreeWidgetItem* up = deepest->parent(); up; up = up->parent())
            QVERIFY(up->isExpanded());
        QVERIFY(!contentItem(&w, QStringLiteral("添加中")));
        QVERIFY(!content->topLevelItem(1)->isExpanded()); // 二房 untouched
    }

    void deleteAndMoveThroughTheWindow()
    {
        GenealogyFixture g;
        fill(g);
        ui::ScriptedDialogService script;
        MainWindow w;
        tree(&w, "树型框_谱卷目录")->setCurrentItem(tree(&w, "树型框_谱卷目录")->topLevelItem(0));
        QCOMPARE(roots(&w), (QStringList{QStringLiteral("长房"), QStringLiteral("二房")}));
        selectRow(&w, QStringLiteral("长房"));
        QPushButton* down = w.findChild<QPushButton*>(QStringLiteral("超级按钮_下移项目"));
        QVERIFY(down->isEnabled());
        down->click();
        QCOMPARE(roots(&w), (QStringList{QStringLiteral("二房"), QStringLiteral("长房")}));

        selectRow(&w, QStringLiteral("长房"));
        QAction* remove = w.toolbarAction(7);
        QCOMPARE(remove->text(), QStringLiteral("删除目录"));
        script.answer(0);
        remove->trigger();
        QCOMPARE(script.messages().last(), QStringLiteral("删除成功！"));
        QCOMPARE(roots(&w), QStringList{QStringLiteral("二房")});
        QCOMPARE(g.number("select count(*) from 卷零一"), 1LL);
        QCOMPARE(g.number("select sdh from 卷零一 where bh=2"), 1LL);
    }

    void photoShownAfterAdding()
    {
        GenealogyFixture g;
        fill(g);
        QTemporaryDir dir;
        QImage image(20, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString gif = dir.filePath(QStringLiteral("p.gif"));
        QVERIFY(image.save(gif, "PNG")); // content is not what the name says
        ui::ScriptedDialogService script;
        MainWindow w;
        tree(&w, "树型框_谱卷目录")->setCurrentItem(tree(&w, "树型框_谱卷目录")->topLevelItem(0));
        contentItem(&w, QStringLiteral("长房"))->setExpanded(true);
        selectRow(&w, QStringLiteral("德华"));
        script.answer(gif);
        w.menuAction(QStringLiteral("加入照片"))->trigger();
        QCOMPARE(script.messages().last(), QStringLiteral("加入照片成功!"));
        QVERIFY(store::hasPhoto(GenealogyFixture::kId, "卷零一", 3, "德华"));
        QLabel* picture = w.findChild<QLabel*>(QStringLiteral("图片框1"));
        QVERIFY(!picture->pixmap().isNull());
        script.answer(0);
        w.menuAction(QStringLiteral("删除照片"))->trigger();
        QCOMPARE(script.messages().last(), QStringLiteral("删除照片成功!"));
        QVERIFY(picture->pixmap().isNull());
    }

    // A phone photo tagged "turn a quarter clockwise" shows upright right
    // after it is added, inside the photo box; a photo is scaled to the box
    // of its own row, also after a deceased member's taller box.
    void photoUprightInItsRowsBox()
    {
        GenealogyFixture g;
        fill(g);
        g.exec("update 卷零一 set zf='0' where bh=4");
        QTemporaryDir dir;
        const QString turned = dir.filePath(QStringLiteral("phone.jpg"));
        QVERIFY(writeTurnedPhoto(turned));
        QImage tall(20, 200, QImage::Format_RGB32);
        tall.fill(Qt::green);
        const QString portrait = dir.filePath(QStringLiteral("tall.png"));
        QVERIFY(tall.save(portrait, "PNG"));

        ui::ScriptedDialogService script;
        MainWindow w;
        openDeHua(w);
        QLabel* picture = w.findChild<QLabel*>(QStringLiteral("图片框1"));
        const auto fitsBox = [picture] {
            const QSize shown = picture->pixmap().size();
            return !shown.isEmpty() && shown.width() <= picture->width() &&
                   shown.height() <= picture->height();
        };

        selectRow(&w, QStringLiteral("德华"));
        script.answer(turned);
        w.menuAction(QStringLiteral("加入照片"))->trigger();
        QCOMPARE(script.messages().last(), QStringLiteral("加入照片成功!"));
        QImage shown = picture->pixmap().toImage();
        QVERIFY(shown.width() > shown.height()); // 40 x 60 turned to 60 x 40
        QVERIFY(shown.pixelColor(shown.width() - 3, shown.height() / 2).red() > 180);
        QVERIFY(shown.pixelColor(2, shown.height() / 2).blue() > 180);
        QVERIFY(fitsBox());

        script.answer(portrait);
        w.menuAction(QStringLiteral("加入照片"))->trigger();
        QVERIFY(fitsBox());
        // From the deceased member's taller box back to the living one's.
        selectRow(&w, QStringLiteral("正林"));
        const int deceasedHeight = picture->height();
        selectRow(&w, QStringLiteral("德华"));
        QVERIFY(picture->height() < deceasedHeight);
        QVERIFY(fitsBox());
        QCOMPARE(picture->pixmap().height(), picture->height()); // the tall photo fills it
    }
};

QTEST_MAIN(TestMainWindowEditing)
#include "tst_mainwindow_editing.moc"
