// A compiler's first session, start to finish, through the real windows:
// a new genealogy, directories, five generations, photos, edits, moves, the
// grid and a deleted branch; then the program is "restarted" and everything
// must be as it was left. Set ZONGPU_SCREENSHOTS to a folder to keep
// pictures of the windows.

#include "MainWindowTestSupport.h"
#include "editor/EditingRegistration.h"
#include "editor/MainWindow.h"
#include "editor/MainWindowRegistration.h"
#include "editor/StartWindow.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/ui/WindowRegistry.h"
#include "store/Folders.h"
#include "store/PhotoFiles.h"
#include "store/ProgramState.h"
#include "support/Controls.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <fstream>

using editor::MainWindow;

using namespace mainwindowtest;
using testsupport::control;

namespace
{

const std::string kId = "湖南张氏宗谱百忍堂";

// Expands every item so lazily loaded rows are in the tree.
void expandAll(QWidget* w)
{
    QTreeWidget* t = tree(w, "树型框_卷内容");
    for (int pass = 0; pass < 6; ++pass)
        for (QTreeWidgetItemIterator it(t); *it; ++it)
            (*it)->setExpanded(true);
}

QTreeWidgetItem* item(QWidget* w, const QString& text)
{
    expandAll(w);
    const auto found =
        tree(w, "树型框_卷内容")->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

bool select(QWidget* w, const QString& text)
{
    QTreeWidgetItem* i = item(w, text);
    if (i)
        tree(w, "树型框_卷内容")->setCurrentItem(i);
    return i != nullptr;
}

void shoot(QWidget* w, const QString& name)
{
    const QByteArray folder = qgetenv("ZONGPU_SCREENSHOTS");
    if (!folder.isEmpty())
        w->grab().save(QString::fromUtf8(folder) + QLatin1Char('/') + name +
                       QStringLiteral(".png"));
}

// Smallest GIF: one white pixel.
const unsigned char kGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                              0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04,
                              0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01,
                              0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};

} // namespace

class TestWalkthrough : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    ui::ScriptedDialogService* m_script = nullptr;
    QList<std::function<int(QDialog*)>> m_dialogs;

    // The next modal window is answered by `handler`.
    void expectDialog(std::function<int(QDialog*)> handler)
    {
        m_dialogs.append(std::move(handler));
    }

    static std::function<int(QDialog*)> memberNamed(const QString& name,
                                                    const QString& generation = {})
    {
        return [name, generation](QDialog* d) {
            control<QLineEdit>(d, "编辑框_名字")->setText(name);
            if (!generation.isEmpty())
                control<QLineEdit>(d, "编辑框_世代号")->setText(generation);
            shoot(d, QStringLiteral("member-dialog"));
            control<QPushButton>(d, "按钮_保存")->click();
            return d->result();
        };
    }

    static std::function<int(QDialog*)> directoryNamed(const QString& name)
    {
        return [name](QDialog* d) {
            control<QLineEdit>(d, "编辑框_名字")->setText(name);
            control<QPushButton>(d, "按钮_保存插入目录")->click();
            return d->result();
        };
    }

  private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ZONGPU_HOME", m_home.path().toUtf8());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("xdg")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        store::resetProgramState();
        ui::clearWindows();
        editor::registerMainWindow();
        editor::registerEditingWindows();
    }

    // The two halves run in one test: the second needs what the first left.
    void firstSessionThenRestart()
    {
        firstSession();
        if (QTest::currentTestFailed())
            return;
        everythingIsThereAfterARestart();
    }

  private:
    void firstSession()
    {
        ui::ScriptedDialogService script;
        script.onDialog([this](QDialog* d) {
            if (m_dialogs.isEmpty())
                return int(QDialog::Rejected);
            return m_dialogs.takeFirst()(d);
        });

        // Start window: a new genealogy; the empty catalogue asks for volumes.
        auto* start = new editor::StartWindow;
        control<QLineEdit>(start, "编辑框_所在地")->setText(QStringLiteral("湖南"));
        control<QLineEdit>(start, "编辑框_宗谱名称")->setText(QStringLiteral("张氏宗谱"));
        control<QLineEdit>(start, "编辑框_堂号")->setText(QStringLiteral("百忍堂"));
        script.answer(QStringLiteral("1"));
        control<QPushButton>(start, "进入按钮")->click();
        QPointer<MainWindow> w = MainWindow::current();
        QVERIFY(w);
        w->resize(1024, 740);
        QTreeWidget* volumes = tree(w, "树型框_谱卷目录");
        QCOMPARE(volumes->topLevelItemCount(), 1);
        volumes->setCurrentItem(volumes->topLevelItem(0));

        // Two directories.
        expectDialog(directoryNamed(QStringLiteral("长房")));
        w->runToolbarCaption(QStringLiteral("插入目录"));
        QVERIFY(select(w, QStringLiteral("长房")));
        expectDialog(directoryNamed(QStringLiteral("二房")));
        w->runToolbarCaption(QStringLiteral("插入目录"));
        QCOMPARE(roots(w), (QStringList{QStringLiteral("长房"), QStringLiteral("二房")}));

        // Five generations under 长房; a sixth is refused.
        const QStringList line = {QStringLiteral("德华"), QStringLiteral("正林"),
                                  QStringLiteral("明才"), QStringLiteral("光贵"),
                                  QStringLiteral("远清")};
        QString parent = QStringLiteral("长房");
        for (const QString& name : line) {
            QVERIFY(select(w, parent));
            expectDialog(memberNamed(name, parent == QStringLiteral("长房") ? QStringLiteral("20")
                                                                            : QString()));
            w->runToolbarCaption(QStringLiteral("插入子代"));
            QVERIFY2(item(w, name), qPrintable(name));
            parent = name;
        }
        QVERIFY(select(w, QStringLiteral("远清")));
        w->runToolbarCaption(QStringLiteral("插入子代"));
        QCOMPARE(script.messages().last(), QStringLiteral("世代已经五代，请新建目录！"));
        QVERIFY(select(w, QStringLiteral("正林")));
        expectDialog(memberNamed(QStringLiteral("正平")));
        w->runToolbarCaption(QStringLiteral("插入同辈"));
        QVERIFY(item(w, QStringLiteral("正平")));

        // Photos: a JPEG and a GIF.
        const QString jpeg = m_home.filePath(QStringLiteral("a.jpg"));
        QImage image(60, 90, QImage::Format_RGB32);
        image.fill(QColor(120, 60, 30));
        QVERIFY(image.save(jpeg, "JPG"));
        const QString gif = m_home.filePath(QStringLiteral("b.gif"));
        std::ofstream(gif.toStdString(), std::ios::binary)
            .write(reinterpret_cast<const char*>(kGif), sizeof kGif);
        QVERIFY(select(w, QStringLiteral("德华")));
        script.answer(jpeg);
        w->runToolbarCaption(QStringLiteral("加入照片"));
        QVERIFY(select(w, QStringLiteral("正平")));
        script.answer(gif);
        w->runToolbarCaption(QStringLiteral("加入照片"));
        QVERIFY(select(w, QStringLiteral("德华")));
        QVERIFY(!control<QLabel>(w, "图片框1")->pixmap().isNull());
        shoot(w, QStringLiteral("main-window"));

        // Edit 德华 into 德辉 (its photo follows) and move 二房 up.
        QVERIFY(select(w, QStringLiteral("德华")));
        expectDialog(memberNamed(QStringLiteral("德辉")));
        w->runToolbarCaption(QStringLiteral("修改记录"));
        QVERIFY(select(w, QStringLiteral("二房")));
        control<QPushButton>(w, "超级按钮_上移项目")->click();
        QCOMPARE(roots(w), (QStringList{QStringLiteral("二房"), QStringLiteral("长房")}));

        // Twenty rows in the grid, under 二房.
        expectDialog([](QDialog* d) {
            QTableWidget* grid = control<QTableWidget>(d, "高级表格1");
            for (int i = 0; i < 20; ++i) {
                const int row = grid->rowCount() - 1;
                grid->item(row, 1)->setText(QStringLiteral("新%1").arg(i));
                grid->item(row, 2)->setText(QStringLiteral("2"));
                grid->item(row, 3)->setText(QStringLiteral("20"));
                grid->item(row, 6)->setText(QStringLiteral("1"));
            }
            shoot(d, QStringLiteral("add-members-grid"));
            return int(QDialog::Accepted);
        });
        w->menuAction(QStringLiteral("添加成员"))->trigger();

        // Delete the branch of 正林 (three levels).
        QVERIFY(select(w, QStringLiteral("正林")));
        script.answer(0);
        w->runToolbarCaption(QStringLiteral("删除记录"));
        QCOMPARE(script.messages().last(), QStringLiteral("删除成功！"));
        w->close();
        QTRY_VERIFY(w.isNull() || !w->isVisible());
    }

    void everythingIsThereAfterARestart()
    {
        store::resetProgramState();
        ui::ScriptedDialogService script;
        auto* start = new editor::StartWindow;
        control<QPushButton>(start, "进入按钮")->click(); // the boxes hold the last genealogy
        QPointer<MainWindow> w = MainWindow::current();
        QVERIFY(w);
        QVERIFY(script.messages().isEmpty());
        tree(w, "树型框_谱卷目录")->setCurrentItem(tree(w, "树型框_谱卷目录")->topLevelItem(0));
        QCOMPARE(roots(w), (QStringList{QStringLiteral("二房"), QStringLiteral("长房")}));
        for (const char* gone : {"正林", "明才", "光贵", "远清", "德华"})
            QVERIFY2(!item(w, QString::fromUtf8(gone)), gone);
        QVERIFY(item(w, QStringLiteral("德辉")));
        QVERIFY(item(w, QStringLiteral("正平")));
        for (int i = 0; i < 20; ++i)
            QVERIFY(item(w, QStringLiteral("新%1").arg(i)));
        QCOMPARE(tree(w, "树型框_卷内容")->topLevelItem(0)->childCount(), 20);

        db::Connection conn;
        QVERIFY(conn.open(store::databasePath(kId).string()));
        db::Recordset rs;
        rs.bind(conn);
        rs.open("select bh from 卷零一 where mz='德辉'");
        const int huiBh = int(rs.integer(0));
        rs.open("select bh from 卷零一 where mz='正平'");
        const int pingBh = int(rs.integer(0));
        QVERIFY(store::hasPhoto(kId, "卷零一", huiBh, "德辉"));
        QVERIFY(store::hasPhoto(kId, "卷零一", pingBh, "正平"));
        QVERIFY(select(w, QStringLiteral("正平")));
        QVERIFY(!control<QLabel>(w, "图片框1")->pixmap().isNull()); // the GIF shows
        w->close();
    }
};

QTEST_MAIN(TestWalkthrough)
#include "tst_walkthrough.moc"
