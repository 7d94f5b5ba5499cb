#include "editor/AddMembersWindow.h"
#include "editor/EditCommands.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/Schema.h"
#include "platform/ui/ScriptedDialogService.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"
#include "store/PhotoFiles.h"
#include "store/ProgramState.h"
#include "support/Controls.h"
#include "support/QtStrings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>

namespace fs = std::filesystem;
using store::MemberDialogMode;

using testsupport::click;
using testsupport::edit;
using testsupport::q;

namespace
{

const std::string kId = "湖南长沙张氏宗谱百忍堂";

// Types each character as a key press, as a user would (the validator sees it).
void typeText(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

// Volume 卷零一: directories 1 长房 (members 2 → 3 → 4 → 5 → 6), 7 二房.
db::Connection makeGenealogy(const char* type = "世系")
{
    store::createGenealogyDatabase(kId);
    db::Connection conn;
    conn.open(store::databasePath(kId).string());
    conn.execute(db::volumeTableCreateSql("卷零一"));
    conn.execute("insert into 卷目录 (bh,mz,sdh,nx) values (1,'卷零一',1,?)",
                 {db::Value(std::string(type))});
    const char* rows[] = {"(1,'长房',0,0,1,'','','')",
                          "(2,'德华',1,0,20,'子','1','某长子')",
                          "(3,'正林',2,2,21,'子','2','德华次子')",
                          "(4,'明才',3,3,22,'子','1','正林长子')",
                          "(5,'光贵',4,4,23,'子','1','明才长子')",
                          "(6,'远清',5,5,24,'子','1','光贵长子')",
                          "(7,'二房',0,0,2,'','','')"};
    for (const char* r : rows)
        conn.execute(std::string("insert into 卷零一 (bh,mz,fbh,zfbh,sdh,zhn,ph,fz) values ") + r);
    store::ProgramState& state = store::programState();
    state.genealogyId = kId;
    state.currentVolume = "卷零一";
    state.currentVolumeType = type;
    state.textMode = 3;
    return conn;
}

void select(db::Connection& conn, int bh)
{
    const auto row = store::readRow(conn, "卷零一", bh);
    store::programState().selectedBh = std::to_string(bh);
    store::programState().selectedName = row ? row->mz : std::string();
}

} // namespace

class TestEditing : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

  private Q_SLOTS:
    void init()
    {
        fs::remove_all(m_home.path().toStdString());
        fs::create_directories(m_home.path().toStdString());
        qputenv("ZONGPU_HOME", m_home.path().toUtf8());
        store::resetProgramState();
    }

    void siblingInsertion()
    {
        db::Connection conn = makeGenealogy();
        select(conn, 3);
        ui::ScriptedDialogService script;
        QString caption, number, generation, order, father;
        script.onDialog([&](QDialog* d) {
            caption = d->windowTitle();
            number = edit(d, "编辑框_编号")->text();
            generation = edit(d, "编辑框_世代号")->text();
            father = edit(d, "编辑框_父名")->text();
            order = d->findChild<QComboBox*>(QStringLiteral("组合框_排行"))->currentText();
            typeText(edit(d, "编辑框_名字"), QStringLiteral("正森木"));
            click(d, "按钮_保存");
            return d->result();
        });
        QVERIFY(editor::runMemberDialog(conn, MemberDialogMode::InsertSibling));
        QCOMPARE(caption, QStringLiteral("插入[ 正林 ]的一个同辈"));
        QCOMPARE(number, QStringLiteral("8"));
        QCOMPARE(generation, QStringLiteral("21"));
        QCOMPARE(father, QStringLiteral("德华"));
        QCOMPARE(order, QStringLiteral("3"));
        QCOMPARE(script.messages(), QStringList{QStringLiteral("插入记录成功")});
        const auto row = store::readRow(conn, "卷零一", 8);
        QVERIFY(row);
        QCOMPARE(q(row->mz), QStringLiteral("正森")); // the third character was refused
        QCOMPARE(q(row->fz), QStringLiteral("德华三子"));
        QCOMPARE(row->fbh, 2);
        QCOMPARE(row->zfbh, 2);
    }

    void childOfDirectoryNeedsAGeneration()
    {
        db::Connection conn = makeGenealogy();
        select(conn, 7);
        ui::ScriptedDialogService script;
        script.onDialog([&](QDialog* d) {
            QLineEdit* generation = edit(d, "编辑框_世代号");
            if (!generation->text().isEmpty() || generation->isReadOnly())
                return -1;
            typeText(edit(d, "编辑框_名字"), QStringLiteral("德"));
            click(d, "按钮_保存"); // empty generation: refused, the dialog stays
            if (d->result() == QDialog::Accepted)
                return -2;
            generation->setText(QStringLiteral("20"));
            click(d, "按钮_保存");
            return d->result();
        });
        QVERIFY(editor::checkFiveGenerations(conn));
        QCOMPARE(script.messages(),
                 (QStringList{
                     QStringLiteral("插入记录失败\r\n图标号（世代号）不能为空，请填入一个整数。"),
                     QStringLiteral("插入记录成功")}));
        const auto row = store::readRow(conn, "卷零一", 8);
        QCOMPARE(row->fbh, 7);
        QCOMPARE(row->zfbh, 7);
        QCOMPARE(row->sdh, 20);
        QCOMPARE(q(row->fz), QStringLiteral("长子")); // 一 is the first-born; no father
    }

    void fifthGenerationRefused()
    {
        db::Connection conn = makeGenealogy();
        ui::ScriptedDialogService script;
        select(conn, 6);
        QVERIFY(!editor::checkFiveGenerations(conn));
        QCOMPARE(script.messages(), QStringList{QStringLiteral("世代已经五代，请新建目录！")});
        QCOMPARE(script.shown().size(), 1); // no dialog
        store::programState().selectedBh.clear();
        QVERIFY(!editor::checkFiveGenerations(conn));
        QCOMPARE(script.messages().last(),
                 QStringLiteral("你还没有选择要插入谁的子代呢,,请先选择!"));
        select(conn, 5); // fourth generation: the dialog opens
        editor::checkFiveGenerations(conn);
        QCOMPARE(script.shown().last().kind, QStringLiteral("dialog"));
    }

    void modifyRenamesThePhoto()
    {
        db::Connection conn = makeGenealogy();
        select(conn, 3);
        QVERIFY(store::writePhoto(kId, "卷零一", 3, "正林", "GIF89a"));
        ui::ScriptedDialogService script;
        script.onDialog([&](QDialog* d) {
            QLineEdit* name = edit(d, "编辑框_名字");
            name->setText(QStringLiteral("正森林木")); // no limit when modifying
            QTest::keyClick(name, Qt::Key_Return);
            return d->result();
        });
        QVERIFY(editor::runMemberDialog(conn, MemberDialogMode::ModifyMember));
        QCOMPARE(script.messages(), QStringList{QStringLiteral("修改记录成功!")});
        QCOMPARE(q(store::readRow(conn, "卷零一", 3)->mz), QStringLiteral("正森林木"));
        QCOMPARE(q(store::readRow(conn, "卷零一", 3)->fz), QStringLiteral("德华次子"));
        QVERIFY(store::hasPhoto(kId, "卷零一", 3, "正森林木"));
        QVERIFY(!store::hasPhoto(kId, "卷零一", 3, "正林"));
    }

    void directoryDialogs()
    {
        db::Connection conn = makeGenealogy();
        select(conn, 1);
        ui::ScriptedDialogService script;
        script.onDialog([&](QDialog* d) {
            if (edit(d, "编辑框_世代号")->text() != QStringLiteral("2"))
                return -1;
            if (edit(d, "编辑框_父编号")->text() != QStringLiteral(" 0"))
                return -1;
            edit(d, "编辑框_名字")->setText(QStringLiteral(" 新房 "));
            click(d, "按钮_保存插入目录");
            return d->result();
        });
        QVERIFY(editor::runInsertDirectory(conn));
        QCOMPARE(script.messages(), QStringList{QStringLiteral("插入目录成功")});
        QCOMPARE(store::readRow(conn, "卷零一", 8)->sdh, 2);
        QCOMPARE(q(store::readRow(conn, "卷零一", 8)->mz), QStringLiteral("新房"));
        QCOMPARE(store::readRow(conn, "卷零一", 7)->sdh, 3);

        select(conn, 7);
        script.onDialog([&](QDialog* d) {
            if (d->windowTitle() != QStringLiteral("修改[ 二房 ]的资料"))
                return -1;
            edit(d, "编辑框_名字")->setText(QStringLiteral("二房'西"));
            click(d, "按钮_保存修改目录");
            return d->result();
        });
        QVERIFY(editor::runModifyDirectory(conn));
        QCOMPARE(script.messages().size(), 1); // no message on success
        QCOMPARE(q(store::readRow(conn, "卷零一", 7)->mz), QStringLiteral("二房'西"));
        QCOMPARE(store::readRow(conn, "卷零一", 7)->sdh, 3);

        QVERIFY(editor::moveSelectedDirectory(conn, store::MoveDirection::Up));
        QCOMPARE(store::readRow(conn, "卷零一", 7)->sdh, 2);
    }

    void deleteAsksFirst()
    {
        db::Connection conn = makeGenealogy();
        select(conn, 3);
        QVERIFY(store::writePhoto(kId, "卷零一", 4, "明才", "x"));
        ui::ScriptedDialogService script;
        script.answer(1); // 取消
        QVERIFY(!editor::deleteEntry(conn, QStringLiteral("删除记录")));
        QVERIFY(store::readRow(conn, "卷零一", 3));
        QCOMPARE(script.shown().at(0).title, QStringLiteral("删除提示"));
        QCOMPARE(script.shown().at(0).flags, 1 + 48);
        script.answer(0);
        QVERIFY(editor::deleteEntry(conn, QStringLiteral("删除记录")));
        QCOMPARE(script.messages().last(), QStringLiteral("删除成功！"));
        for (int bh : {3, 4, 5, 6})
            QVERIFY(!store::readRow(conn, "卷零一", bh));
        QVERIFY(store::readRow(conn, "卷零一", 2));
        QVERIFY(!store::hasPhoto(kId, "卷零一", 4, "明才"));

        store::programState().selectedBh.clear();
        QVERIFY(!editor::deleteEntry(conn, QStringLiteral("删除记录")));
        QCOMPARE(script.messages().last(), QStringLiteral("您还没有选择要删除的目录呢！"));
    }

    void deleteBiographyEntryEmptiesThePicture()
    {
        db::Connection conn = makeGenealogy("传记");
        select(conn, 7);
        QVERIFY(store::writePhoto(kId, "卷零一", 7, "二房", "x"));
        ui::ScriptedDialogService script;
        bool emptied = false;
        QVERIFY(editor::deleteEntry(conn, QStringLiteral("删除目录"), &emptied));
        QVERIFY(emptied);
        QVERIFY(!store::hasPhoto(kId, "卷零一", 7, "二房"));
        QVERIFY(store::readRow(conn, "卷零一", 2)); // no cascade in a biography volume
    }

    void photos()
    {
        db::Connection conn = makeGenealogy();
        ui::ScriptedDialogService script;
        QByteArray shown;
        QImage decoded;
        const QSize box(346, 432);
        QCOMPARE(editor::addPhoto(conn, box, &shown, &decoded), editor::PictureChange::Unchanged);
        QCOMPARE(script.messages().last(), QStringLiteral("你还没有选择给谁放照片呢!"));

        select(conn, 2);
        // A GIF of one white pixel, stored byte for byte under the .jpg name.
        static const unsigned char kGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01,
                                             0x00, 0x80, 0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00,
                                             0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01,
                                             0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
        const QByteArray gifBytes(reinterpret_cast<const char*>(kGif), sizeof kGif);
        const QString gif = m_home.filePath(QStringLiteral("a.gif"));
        std::ofstream(gif.toStdString(), std::ios::binary) << gifBytes.toStdString();
        script.answer(QString()); // cancel
        QCOMPARE(editor::addPhoto(conn, box, &shown, &decoded), editor::PictureChange::Unchanged);
        script.answer(gif);
        QCOMPARE(editor::addPhoto(conn, box, &shown, &decoded), editor::PictureChange::Replaced);
        QCOMPARE(script.messages().last(), QStringLiteral("加入照片成功!"));
        QCOMPARE(shown, gifBytes);
        QCOMPARE(decoded.size(), QSize(1, 1));
        QCOMPARE(store::readPhoto(kId, "卷零一", 2, "德华"), gifBytes.toStdString());

        // Bytes that hold no picture are refused; the photo stays.
        const QString fake = m_home.filePath(QStringLiteral("b.gif"));
        std::ofstream(fake.toStdString(), std::ios::binary) << "GIF89a-bytes";
        script.answer(fake);
        QCOMPARE(editor::addPhoto(conn, box, &shown, &decoded), editor::PictureChange::Unchanged);
        QCOMPARE(script.messages().last(),
                 QStringLiteral("加入照片失败!所选文件不是图片，照片没有改变。"));
        QCOMPARE(store::readPhoto(kId, "卷零一", 2, "德华"), gifBytes.toStdString());

        // A GIF whose header claims 20,000 x 20,000 is refused, the limits
        // said, before it is decoded; the photo stays.
        QByteArray huge = gifBytes;
        huge.replace(6, 4, QByteArray("\x20\x4E\x20\x4E", 4)); // the screen
        huge.replace(24, 4, QByteArray("\x20\x4E\x20\x4E", 4)); // the image
        const QString claimed = m_home.filePath(QStringLiteral("c.gif"));
        std::ofstream(claimed.toStdString(), std::ios::binary) << huge.toStdString();
        script.answer(claimed);
        QCOMPARE(editor::addPhoto(conn, box, &shown, &decoded), editor::PictureChange::Unchanged);
        QCOMPARE(script.messages().last(),
                 QStringLiteral("加入照片失败!照片太大：最多1.2亿像素，解码所需内存最多512MB，照片没有改变。"));
        QCOMPARE(store::readPhoto(kId, "卷零一", 2, "德华"), gifBytes.toStdString());

        const QString empty = m_home.filePath(QStringLiteral("empty.jpg"));
        std::ofstream(empty.toStdString()) << "";
        script.answer(empty);
        QCOMPARE(editor::addPhoto(conn, box, &shown, &decoded), editor::PictureChange::Emptied);
        QCOMPARE(script.messages().last(), QStringLiteral("请先放入照片!"));
        QVERIFY(store::hasPhoto(kId, "卷零一", 2, "德华")); // unchanged

        script.answer(0);
        QCOMPARE(editor::deletePhoto(conn), editor::PictureChange::Emptied);
        QCOMPARE(script.messages().last(), QStringLiteral("删除照片成功!"));
        script.answer(0);
        QCOMPARE(editor::deletePhoto(conn), editor::PictureChange::Unchanged);
        QCOMPARE(script.messages().last(), QStringLiteral("删除照片失败!"));
        QCOMPARE(script.shown().last().flags, 16);
    }

    void gridOnAnEmptyVolume()
    {
        db::Connection conn = makeGenealogy();
        conn.execute("delete from 卷零一");
        editor::AddMembersWindow window(conn);
        QTableWidget* grid = window.grid();
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("1"));
        QCOMPARE(grid->currentRow(), 0);
        QCOMPARE(grid->currentColumn(), 1);
    }

    void gridWritesCells()
    {
        db::Connection conn = makeGenealogy();
        ui::ScriptedDialogService script;
        editor::AddMembersWindow window(conn);
        int changes = 0;
        connect(&window, &editor::AddMembersWindow::rowsChanged, this, [&] { ++changes; });
        QTableWidget* grid = window.grid();
        QCOMPARE(grid->rowCount(), 8);
        const int last = 7;
        QCOMPARE(grid->item(last, 0)->text(), QStringLiteral("8"));

        grid->item(last, 2)->setText(QStringLiteral("7")); // creates row 8 from its 父编号
        QCOMPARE(store::readRow(conn, "卷零一", 8)->fbh, 7);
        grid->item(last, 1)->setText(QStringLiteral(" 德 "));
        QCOMPARE(q(store::readRow(conn, "卷零一", 8)->mz), QStringLiteral("德"));
        grid->item(last, 3)->setText(QStringLiteral("x")); // refused
        QCOMPARE(script.messages(), QStringList{QStringLiteral("操作失败!.\r\n不是有效的整数")});
        QCOMPARE(grid->rowCount(), 8);
        grid->item(last, 1)->setText(
            QStringLiteral("德")); // differs from the typed " 德 ": written again
        grid->item(last, 6)->setText(QStringLiteral("1"));
        QCOMPARE(grid->rowCount(), 9);
        QCOMPARE(grid->item(8, 0)->text(), QStringLiteral("9"));
        QCOMPARE(grid->currentRow(), 8);
        QCOMPARE(grid->currentColumn(), 0);
        QCOMPARE(changes, 4);

        // Re-opened, the row shows 0 for the generation it never got.
        editor::AddMembersWindow again(conn);
        QCOMPARE(again.grid()->item(7, 3)->text(), QStringLiteral("0"));
        QCOMPARE(again.grid()->item(7, 1)->text(), QStringLiteral("德"));
    }
};

QTEST_MAIN(TestEditing)
#include "tst_editing.moc"
