#include "MainWindowTestSupport.h"
#include "GenealogyFixture.h"
#include "editor/EditingRegistration.h"
#include "editor/MainWindow.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/ui/WindowRegistry.h"
#include "store/PhotoFiles.h"

#include <QAction>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using editor::MainWindow;

using namespace mainwindowtest;

namespace {

void fill(GenealogyFixture& g)
{
    g.addVolumes(1);
    g.addRow("卷零一", 1, "长房", 0, 1);
    g.addRow("卷零一", 2, "二房", 0, 2);
    g.addRow("卷零一", 3, "德华", 1, 20, "某长子");
    g.addRow("卷零一", 4, "正林", 3, 21, "德华长子");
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
        w.findChild<QPlainTextEdit*>(QStringLiteral("编辑框_生平事迹"))->setPlainText(QStringLiteral("x"));
        script.onDialog([](QDialog* d) {
            d->findChild<QLineEdit*>(QStringLiteral("编辑框_名字"))->setText(QStringLiteral("德明"));
            d->findChild<QPushButton*>(QStringLiteral("按钮_保存"))->click();
            return d->result();
        });
        QAction* sibling = w.menuAction(QStringLiteral("插入同辈"));
        QVERIFY(sibling && sibling->isEnabled());
        sibling->trigger();
        QCOMPARE(script.messages().last(), QStringLiteral("插入记录成功"));
        QCOMPARE(g.text("select mz from 卷零一 where bh=5"), std::string("德明"));
        QVERIFY(w.findChild<QPlainTextEdit*>(QStringLiteral("编辑框_生平事迹"))->toPlainText().isEmpty());
        contentItem(&w, QStringLiteral("长房"))->setExpanded(true);
        QVERIFY(contentItem(&w, QStringLiteral("德明")));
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
};

QTEST_MAIN(TestMainWindowEditing)
#include "tst_mainwindow_editing.moc"
