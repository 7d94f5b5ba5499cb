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
#include <QBuffer>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFutureWatcher>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

// A camera photo of 6000 x 8000, red above a quarter of its height and blue
// below: more than the decoder takes whole.
const QByteArray& cameraPhoto()
{
    static const QByteArray bytes = [] {
        QImage image(6000, 8000, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QPainter painter(&image);
        painter.fillRect(QRect(0, 0, 6000, 2000), Qt::red);
        painter.end();
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 85);
        return out;
    }();
    return bytes;
}

QByteArray pictureBytes(QColor colour, const char* format = "PNG")
{
    QImage image(30, 40, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

std::string storedPhoto(int bh, const std::string& name)
{
    std::ifstream in(store::photoFileName(GenealogyFixture::kId, "卷零一", bh, name),
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The colour in the middle of the shown photo's upper and lower parts.
QPair<QColor, QColor> shownColours(QLabel* picture)
{
    const QImage shown = picture->pixmap().toImage();
    return {shown.pixelColor(shown.width() / 2, shown.height() / 8),
            shown.pixelColor(shown.width() / 2, shown.height() * 5 / 8)};
}

// Keeps what the photo box shows when each box comes up.
class PanelAtEachBox : public ui::ScriptedDialogService
{
  public:
    QLabel* picture = nullptr;
    QPixmap shown;
    int messageBox(const QString& text, int flags, const QString& title) override
    {
        if (picture)
            shown = picture->pixmap();
        return ui::ScriptedDialogService::messageBox(text, flags, title);
    }
};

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
        QCOMPARE(g.text("select fz || ph from 卷零一 where bh=5"), std::string("正林长子一"));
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

    // A camera photo shows, fitted to the box, when "加入照片成功!" comes up,
    // not only once the row is chosen again.
    void cameraPhotoShownRightAfterAdding()
    {
        GenealogyFixture g;
        fill(g);
        QTemporaryDir dir;
        const QString camera = writeFile(dir, QStringLiteral("IMG_0001.jpg"), cameraPhoto());
        QVERIFY(!camera.isEmpty());
        PanelAtEachBox script;
        MainWindow w;
        openDeHua(w);
        selectRow(&w, QStringLiteral("德华"));
        QLabel* picture = w.findChild<QLabel*>(QStringLiteral("图片框1"));
        script.picture = picture;
        script.answer(camera);
        w.menuAction(QStringLiteral("加入照片"))->trigger();
        QCOMPARE(script.messages().last(), QStringLiteral("加入照片成功!"));
        QCOMPARE(storedPhoto(3, "德华"), cameraPhoto().toStdString());
        QCOMPARE(script.shown.toImage(), picture->pixmap().toImage());
        const QSize shown = picture->pixmap().size();
        QVERIFY(!shown.isEmpty());
        QVERIFY(shown.width() <= picture->width() && shown.height() <= picture->height());
        const auto [top, bottom] = shownColours(picture);
        QVERIFY(top.red() > 200 && top.blue() < 60);
        QVERIFY(bottom.blue() > 200 && bottom.red() < 60);
    }

    // An add that fails leaves the stored photo and the panel as they were:
    // a file that holds no picture is refused with a box that says so, a
    // photo that cannot be written says why.
    void failedAddKeepsTheOldPhoto_data()
    {
        QTest::addColumn<QByteArray>("chosen");
        QTest::addColumn<bool>("blockWrite");
        QTest::addColumn<QString>("message");
        QTest::newRow("text named .jpg")
            << QByteArray("张德华，字子光，1921年生于长沙，1999年卒。\r\n") << false
            << QStringLiteral("加入照片失败!所选文件不是图片，照片没有改变。");
        QTest::newRow("cannot be written")
            << pictureBytes(Qt::blue, "JPEG") << true
            << QStringLiteral("加入照片失败!同名的文件夹占用了文件名，照片没有改变。");
    }
    void failedAddKeepsTheOldPhoto()
    {
        QFETCH(QByteArray, chosen);
        QFETCH(bool, blockWrite);
        QFETCH(QString, message);
        GenealogyFixture g;
        fill(g);
        QTemporaryDir dir;
        const QString red = writeFile(dir, QStringLiteral("red.png"), pictureBytes(Qt::red));
        const QString other = writeFile(dir, QStringLiteral("德华.jpg"), chosen);
        ui::ScriptedDialogService script;
        MainWindow w;
        openDeHua(w);
        selectRow(&w, QStringLiteral("德华"));
        script.answer(red);
        w.menuAction(QStringLiteral("加入照片"))->trigger();
        QCOMPARE(script.messages().last(), QStringLiteral("加入照片成功!"));
        QLabel* picture = w.findChild<QLabel*>(QStringLiteral("图片框1"));
        const QImage before = picture->pixmap().toImage();
        QVERIFY(!before.isNull());

        // The photo is written through a temporary beside it; a folder in
        // its place makes the write fail.
        const std::filesystem::path photo =
            store::photoFileName(GenealogyFixture::kId, "卷零一", 3, "德华");
        const std::filesystem::path blocker =
            photo.string() + ".tmp" + std::to_string(QCoreApplication::applicationPid());
        if (blockWrite)
            QVERIFY(std::filesystem::create_directories(blocker / "x"));
        script.answer(other);
        w.menuAction(QStringLiteral("加入照片"))->trigger();
        QCOMPARE(script.messages().last(), message);
        QCOMPARE(storedPhoto(3, "德华"), pictureBytes(Qt::red).toStdString());
        QCOMPARE(picture->pixmap().toImage(), before);
        std::filesystem::remove_all(blocker);
    }

    // A large photo is decoded off the window thread when its row is chosen:
    // a small photo chosen meanwhile shows at once and is not replaced by the
    // late picture of the row left; chosen again, the large one shows, and
    // once more, at once.
    void largePhotoOfARowLeftIsDropped()
    {
        GenealogyFixture g;
        fill(g);
        QVERIFY(store::writePhoto(GenealogyFixture::kId, "卷零一", 3, "德华",
                                  cameraPhoto().toStdString()));
        QVERIFY(store::writePhoto(GenealogyFixture::kId, "卷零一", 4, "正林",
                                  pictureBytes(Qt::green).toStdString()));
        ui::ScriptedDialogService script;
        MainWindow w;
        openDeHua(w);
        QLabel* picture = w.findChild<QLabel*>(QStringLiteral("图片框1"));
        selectRow(&w, QStringLiteral("德华"));
        selectRow(&w, QStringLiteral("正林"));
        QCOMPARE(shownColours(picture).first, QColor(Qt::green));
        auto* decode = w.findChild<QFutureWatcherBase*>();
        QVERIFY(decode);
        QTRY_VERIFY_WITH_TIMEOUT(!decode->isRunning(), 30000);
        QCoreApplication::processEvents();
        QCOMPARE(shownColours(picture).first, QColor(Qt::green));

        selectRow(&w, QStringLiteral("德华"));
        QTRY_VERIFY_WITH_TIMEOUT(!picture->pixmap().isNull(), 30000);
        const auto [top, bottom] = shownColours(picture);
        QVERIFY(top.red() > 200 && top.blue() < 60);
        QVERIFY(bottom.blue() > 200 && bottom.red() < 60);
        QVERIFY(picture->pixmap().width() <= picture->width());

        // Chosen once more, it shows at once: it was kept as decoded.
        selectRow(&w, QStringLiteral("正林"));
        selectRow(&w, QStringLiteral("德华"));
        QVERIFY(!decode->isRunning());
        QCOMPARE(shownColours(picture), (QPair<QColor, QColor>{top, bottom}));
    }
};

QTEST_MAIN(TestMainWindowEditing)
#include "tst_mainwindow_editing.moc"
