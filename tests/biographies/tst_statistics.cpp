// The statistics sheet counted against a volume counted by hand, and the
// register form, each also run through its window.
#include "biographies/BiographyRegistration.h"
#include "biographies/RegisterSheet.h"
#include "biographies/RegisterSheetWindow.h"
#include "biographies/StatisticsSheet.h"
#include "biographies/StatisticsWindow.h"
#include "editor/EditCommands.h"
#include "editor/WindowNames.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/Schema.h"
#include "platform/office/CellRange.h"
#include "platform/office/Pagination.h"
#include "platform/office/WorkbookReader.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/ui/WindowRegistry.h"
#include "sheets/ExcelSession.h"
#include "sheets/OutputSession.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"
#include "store/GridWrites.h"
#include "store/ProgramState.h"

#include "SampleFiles.h"
#include "support/Controls.h"
#include "support/QtStrings.h"
#include "support/SheetCells.h"
#include "support/TestHome.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace biographies;
using namespace Qt::Literals::StringLiterals;

using testsupport::cellText;
using testsupport::q;

namespace
{

// Genealogy id used for the database, its folder and the saved files. The statistics title built
// from readStartSettings().genealogyId must equal it, so it has to stay the three parts saved in
// makeGenealogy, joined in order.
const std::string kId = "某地张氏宗谱百忍堂";

// 卷零一: generations 3 and 5 (none in 4); 卷零二 without members; 卷零三
// listed but without a table.
void makeGenealogy()
{
    // The start settings are saved first: the statistics title and the register window's name box
    // read them back.
    store::saveStartSettings("某地", "张氏宗谱", "百忍堂");
    QVERIFY(store::createGenealogyDatabase(kId));
    // The current genealogy in program state also points at this database; the window and dialog
    // tests pass no id of their own.
    store::programState().genealogyId = kId;
    db::Connection conn;
    QVERIFY(conn.open(store::databasePath(kId).string()));
    // Volumes 1 to 3 are all listed in 卷目录 with type 世系, but only 1 and 2 get a table, so 卷零三 is
    // the volume whose counting fails in countsByHand and statisticsWindow.
    for (int v = 1; v <= 3; ++v) {
        const std::string table = store::volumeTableName(v);
        if (v < 3)
            QVERIFY(conn.execute(db::volumeTableCreateSql(table)));
        QVERIFY(conn.execute("insert into 卷目录 (bh,mz,sdh,nx) values (?,?,?,'世系')",
                             {db::Value(static_cast<long long>(v)), db::Value(table),
                              db::Value(static_cast<long long>(v))}));
    }
    // Counts worked out without the directory row: there are six members. 甲, 丙 and 丁 are male and
    // 乙, 戊 and 己 female. zf '0' marks 乙, 丁 and 己 dead, while '1', '' and 'x' all count as living.
    // Generation 3 (甲, 乙) gives 2,1,1,1,1 and generation 5 gives 4,2,2,2,2, so the volume total is
    // 6,3,3,3,3.
    QVERIFY(conn.execute("insert into 卷零一 (bh,mz,fbh,zfbh,sdh,fz,zf) values "
                         "(1,'长房',0,0,1,'',''),"           // directory row: not counted
                         "(2,'甲',1,1,3,'张三长子','1'),"    // male, living
                         "(3,'乙',2,2,3,'张三长女','0'),"    // female, dead
                         "(4,'丙',2,2,5,'张三嗣子',''),"     // male, living
                         "(5,'丁',2,2,5,'','0'),"            // male, dead
                         "(6,'戊',2,2,5,'甲次女','x'),"      // female, living
                         "(7,'己',2,NULL,5,'甲三女','0')")); // zfbh empty: under fbh
    // 卷零二 holds only a directory row, so it counts as a volume with no members.
    QVERIFY(conn.execute("insert into 卷零二 (bh,mz,fbh,zfbh,sdh) values (1,'长房',0,0,1)"));
}

// Reads columns C to H of one sheet row, the label followed by the five count columns, so that a
// whole row compares as one joined string.
QStringList row(const office::Sheet& sheet, int r)
{
    QStringList out;
    for (int c = 3; c <= 8; ++c)
        out << cellText(sheet, r, c);
    return out;
}

} // namespace

// Each slot runs against a fresh home folder held in m_home, so databases and workbooks saved by
// one test never reach the next.
class TestStatistics : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

  private Q_SLOTS:
    void init()
    {
        testsupport::useFreshHome(m_home);
        // Windows are cleared and registered again so that ui::loadWindow can find the statistics
        // and register windows by name in every test.
        ui::clearWindows();
        registerBiographyWindows();
    }
    // Releasing the session after every slot keeps a sheet written by one test from being the
    // active sheet of the next.
    void cleanup() { sheets::releaseExcelSession(); }

    void countsByHand()
    {
        makeGenealogy();
        db::Connection conn;
        QVERIFY(conn.open(store::databasePath(kId).string()));
        VolumeStatistics s;
        std::string error;
        QVERIFY(countVolumeMembers(conn, "卷零一", &s, &error));
        // The sheet is written into the active Excel session, so the session is opened before
        // writeStatisticsSheet.
        sheets::openExcelSession();
        store::programState().textMode = 4; // converts nothing here
        writeStatisticsSheet(s, store::readStartSettings().genealogyId, "卷零一", "华文中宋");
        const office::Sheet& sheet = *sheets::activeSheet();
        // The title joins the genealogy id, the volume in brackets and _数据统计表. It is merged across
        // C1:I1, one column past the six compared columns.
        QCOMPARE(cellText(sheet, "C1"), QStringLiteral("某地张氏宗谱百忍堂[卷零一]_数据统计表"));
        QCOMPARE(q(office::rangeName(*sheet.mergedArea(1, 3))), QStringLiteral("C1:I1"));
        QCOMPARE(row(sheet, 3),
                 (QStringList{QStringLiteral("统计项目"), QStringLiteral("总　　数"),
                              QStringLiteral("男丁人数"), QStringLiteral("女性人数"),
                              QStringLiteral("在世人数"), QStringLiteral("已故人数")}));
        // Row 4 totals the volume and each following row holds one generation, matching the hand
        // counts in makeGenealogy.
        QCOMPARE(row(sheet, 4).join(u','), QStringLiteral("族人总数,6,3,3,3,3"));
        QCOMPARE(row(sheet, 5).join(u','), QStringLiteral("第3世,2,1,1,1,1"));
        // Generation 4 has no members but still gets a row of zeros, because the rows cover every
        // generation from the lowest to the highest found.
        QCOMPARE(row(sheet, 6).join(u','), QStringLiteral("第4世,0,0,0,0,0"));
        QCOMPARE(row(sheet, 7).join(u','), QStringLiteral("第5世,4,2,2,2,2"));
        // Row 8 is blank, since nothing is written past the last generation.
        QCOMPARE(row(sheet, 8).join(u','), QStringLiteral(",,,,,"));
        QCOMPARE(sheet.columnWidth(2), 3.0);
        QCOMPARE(sheet.format(4, 3).fontSize, 12.0f);
        // Rows keep their height unless it has to grow for the 15-pt title,
        // whose line needs 14.25 pt for every 12 pt of font size.
        QVERIFY(sheet.rowHeight(1) >= 15 * 14.25 / 12);
        for (int r = 2; r <= 7; ++r)
            QCOMPARE(sheet.rowHeight(r), office::kDefaultRowHeight);

        // A volume without members has no generation rows.
        QVERIFY(countVolumeMembers(conn, "卷零二", &s, &error));
        QCOMPARE(s.volume.total, 0);
        QVERIFY(s.generations.empty());
        // A missing table fails.
        QVERIFY(!countVolumeMembers(conn, "卷零三", &s, &error));
        // A name that begins with a real volume but carries extra text fails as well.
        QVERIFY(!countVolumeMembers(conn, "卷零一;drop", &s, &error));
    }

    // A member typed into the add-members grid is counted like one added in
    // the member dialog: the parent written in the grid is his true father.
    void gridMemberCounted()
    {
        makeGenealogy();
        db::Connection conn;
        QVERIFY(conn.open(store::databasePath(kId).string()));
        VolumeStatistics before;
        std::string error;
        // The counts are taken before the grid edit, so the checks below only need the difference
        // of one member.
        QVERIFY(countVolumeMembers(conn, "卷零一", &before, &error));
        // One grid row for the new member bh 8: the name, parent 2 (甲), generation 5, relation 甲四子
        // and 0 in the living column.
        const std::pair<int, std::string> cells[] = {{store::GridName, "庚"},
                                                     {store::GridParent, "2"},
                                                     {store::GridGeneration, "5"},
                                                     {store::GridRelation, "甲四子"},
                                                     {store::GridLiving, "0"}};
        // Each cell is a separate write to row bh 8, and every write must report ok.
        for (const auto& [column, text] : cells)
            QVERIFY(store::writeGridCell(conn, kId, "卷零一", 8, column, text).ok);
        db::Recordset rs;
        rs.bind(conn);
        // The parent typed in the grid is also stored as zfbh, the true father, here 2.
        QVERIFY(rs.open("select zfbh from 卷零一 where bh=8"));
        QCOMPARE(rs.integer(0), 2LL);
        rs.close();
        // A parent changed later leaves the true father as it was.
        QVERIFY(store::writeGridCell(conn, kId, "卷零一", 8, store::GridParent, "3").ok);
        // Only fbh follows the new parent 3, while zfbh stays 2.
        QVERIFY(rs.open("select zfbh, fbh from 卷零一 where bh=8"));
        QCOMPARE(rs.integer(0), 2LL);
        QCOMPARE(rs.integer(1), 3LL);
        rs.close();

        VolumeStatistics after;
        QVERIFY(countVolumeMembers(conn, "卷零一", &after, &error));
        // The member adds one to the total, to the dead and to the males, matching the 0 in the
        // living column and a son's relation.
        QCOMPARE(after.volume.total, before.volume.total + 1);
        QCOMPARE(after.volume.dead, before.volume.dead + 1);
        QCOMPARE(after.volume.male(), before.volume.male() + 1);
    }

    // A member without generation number (sdh NULL) counts for the volume but
    // stands in no generation row and widens no generation range.
    void membersWithoutGeneration_data()
    {
        // Each row gives the members to insert into 卷零二 and the expected counts: the volume as
        // total,male,female,living,dead and the generations as generation:total.
        QTest::addColumn<QString>("members");
        QTest::addColumn<QString>("volume");
        QTest::addColumn<QString>("generations");
        // A lone dead daughter without sdh enters all five volume figures, and the generation list
        // stays empty.
        QTest::newRow("only one without") << QStringLiteral("(2,'甲',1,1,NULL,'张三长女','0')")
                                          << QStringLiteral("1,0,1,0,1") << QString();
        // Next to generations 3 and 5, the member without sdh raises the volume to 3,2,1,2,1.
        // Generations 3 and 5 keep one member each and 4 shows zero, so the range stays 3 to 5.
        QTest::newRow("beside 3 and 5")
            << QStringLiteral("(2,'甲',1,1,3,'',''),"
                              "(3,'乙',1,1,NULL,'张三长女','0'),"
                              "(4,'丙',1,1,5,'','1')")
            << QStringLiteral("3,2,1,2,1") << QStringLiteral("3:1,4:0,5:1");
    }
    void membersWithoutGeneration()
    {
        QFETCH(QString, members);
        QFETCH(QString, volume);
        QFETCH(QString, generations);
        makeGenealogy();
        db::Connection conn;
        QVERIFY(conn.open(store::databasePath(kId).string()));
        // The rows follow 卷零二's directory row bh 1, which is their fbh and zfbh.
        QVERIFY(conn.execute("insert into 卷零二 (bh,mz,fbh,zfbh,sdh,fz,zf) values " +
                             members.toStdString()));
        VolumeStatistics s;
        std::string error;
        QVERIFY(countVolumeMembers(conn, "卷零二", &s, &error));
        const MemberCounts& v = s.volume;
        QCOMPARE(QStringLiteral("%1,%2,%3,%4,%5")
                     .arg(v.total)
                     .arg(v.male())
                     .arg(v.female)
                     .arg(v.living())
                     .arg(v.dead),
                 volume);
        QStringList rows;
        // An empty list joins to an empty string, which QString comparison treats as equal to the
        // null QString of the first row.
        for (const GenerationCounts& g : s.generations)
            rows << QStringLiteral("%1:%2").arg(g.generation).arg(g.counts.total);
        QCOMPARE(rows.join(u','), generations);
    }

    // A child entered in the member dialog, its presets kept but for the
    // relation and the birth order, is stored with the phrase of both and
    // counted as the relation chosen.
    void dialogChildCounted_data()
    {
        QTest::addColumn<QString>("relation");
        QTest::addColumn<QString>("order"); // null: the dialog's preset
        QTest::addColumn<QString>("phrase");
        // Each order maps to the phrase expected after 甲 for a son and for a daughter. The preset
        // and 1 both give 长, 二 gives 次, 十 and 嗣 stay as typed, and an empty order or 11 falls back
        // to 之.
        const struct {
            const char* order;
            const char* son;
            const char* daughter;
        } rows[] = {{nullptr, "长子", "长女"}, {"二", "次子", "次女"}, {"十", "十子", "十女"},
                    {"1", "长子", "长女"},     {"嗣", "嗣子", "嗣女"}, {"", "之子", "之女"},
                    {"11", "之子", "之女"}};
        // Every order runs for both 子 and 女, fourteen rows in all, each named by its relation plus
        // the quoted order or preset.
        for (const auto& r : rows)
            for (const char* relation : {"子", "女"}) {
                const QString order = r.order ? QString::fromUtf8(r.order) : QString();
                QTest::newRow(qPrintable(QString::fromUtf8(relation) + u' ' +
                                         (r.order ? u'"' + order + u'"' : u"preset"_s)))
                    << QString::fromUtf8(relation) << order
                    << QString::fromUtf8(std::string_view(relation) == "子" ? r.son : r.daughter);
            }
    }
    void dialogChildCounted()
    {
        QFETCH(QString, relation);
        QFETCH(QString, order);
        QFETCH(QString, phrase);
        makeGenealogy();
        db::Connection conn;
        QVERIFY(conn.open(store::databasePath(kId).string()));
        store::ProgramState& state = store::programState();
        // The dialog works on the selected member 甲, bh 2 of volume 卷零一, who is in generation 3.
        state.currentVolume = "卷零一";
        state.currentVolumeType = "世系";
        state.selectedBh = "2";
        state.selectedName = "甲";
        state.textMode = 3;
        ui::ScriptedDialogService dialogs;
        QString preset;
        // When the member dialog opens, the hook first records the preset order. It then picks the
        // relation and overrides the order only when the row gives one: a null order keeps the
        // preset, while an empty one is set as empty text. Finally it names the child 庚 and saves.
        dialogs.onDialog([&](QDialog* d) {
            QComboBox* relationBox = testsupport::combo(d, "组合框_关系");
            QComboBox* orderBox = testsupport::combo(d, "组合框_排行");
            preset = orderBox->currentText();
            relationBox->setCurrentIndex(relationBox->findText(relation));
            if (!order.isNull())
                orderBox->setCurrentText(order);
            testsupport::edit(d, "编辑框_名字")->setText(QStringLiteral("庚"));
            testsupport::click(d, "按钮_保存");
            return d->result();
        });
        // The hook above runs inside this call, so the preset and the stored row can only be
        // checked after it returns.
        QVERIFY(editor::checkFiveGenerations(conn));
        // The order box presets 一, which the null-order rows expect to be stored as 长子 or 长女.
        QCOMPARE(preset, QStringLiteral("一"));
        QCOMPARE(dialogs.messages(), QStringList{QStringLiteral("插入记录成功")});
        db::Recordset rs;
        rs.bind(conn);
        // The new child is bh 8, next after the seven rows of makeGenealogy. fz joins the parent's
        // name and the phrase, so order 二 with 子 stores 甲次子, and zhn keeps the relation.
        QVERIFY(rs.open("select fz, zhn from 卷零一 where bh=8"));
        QCOMPARE(q(rs.text("fz")), u"甲"_s + phrase);
        QCOMPARE(q(rs.text("zhn")), relation);
        rs.close();

        VolumeStatistics s;
        std::string error;
        QVERIFY(countVolumeMembers(conn, "卷零一", &s, &error));
        sheets::openExcelSession();
        writeStatisticsSheet(s, kId, "卷零一", "华文中宋");
        const office::Sheet& sheet = *sheets::activeSheet();
        const bool son = relation == u"子"_s;
        // A child of 甲 lands in generation 4 and is counted living. A son turns the hand counts
        // 6,3,3,3,3 into 7,4,3,4,3 and a daughter into 7,3,4,4,3, and the former zero row for
        // generation 4 now shows the one member.
        QCOMPARE(row(sheet, 4).join(u','), son ? u"族人总数,7,4,3,4,3"_s : u"族人总数,7,3,4,4,3"_s);
        QCOMPARE(row(sheet, 6).join(u','), son ? u"第4世,1,1,0,1,0"_s : u"第4世,1,0,1,1,0"_s);
    }

    void statisticsWindow()
    {
        makeGenealogy();
        ui::ScriptedDialogService dialogs;
        int shownRows = 0;
        // Each preview records the used range's last row; 7 means the sheet runs from the title
        // through the row for generation 5.
        dialogs.onPreview([&](const auto&) {
            shownRows = sheets::activeSheet()->usedRange()->lastRow;
            keepSample(*sheets::activeSheet(), QStringLiteral("StatisticsWindow"));
        });
        // Only the statistics window with this title is driven, and any other dialog returns -1. A
        // return of -2 marks a failed first attempt and makes the later checks fail.
        dialogs.onDialog([&](QDialog* d) {
            auto* w = qobject_cast<StatisticsWindow*>(d);
            if (!w || w->windowTitle() != QStringLiteral("世系_数据统计窗口"))
                return -1;
            // The failing volume first: an error, nothing saved, window open.
            w->volumeBox()->setCurrentIndex(2);
            // setCurrentIndex alone does not emit activated, which Qt sends only for user
            // interaction, so the signal is raised by hand as a user's choice would raise it.
            Q_EMIT w->volumeBox()->activated(2);
            w->generateButton()->click();
            // After the failure the window must stay open rather than accepted, with the generate
            // button usable again.
            if (w->result() == QDialog::Accepted || !w->generateButton()->isEnabled())
                return -2;
            // Index 0 is 卷零一, whose sheet is saved and previewed.
            w->volumeBox()->setCurrentIndex(0);
            Q_EMIT w->volumeBox()->activated(0);
            w->generateButton()->click();
            return w->result();
        });
        QVERIFY(ui::loadWindow(editor::names::statisticsWindow()));
        QCOMPARE(dialogs.shown().at(0).kind, QStringLiteral("dialog"));
        const QStringList messages = dialogs.messages();
        // The messages come in order: the 卷零三 error first, then the save notice with the full
        // path.
        QVERIFY(messages.at(0).startsWith(QStringLiteral("统计卷“卷零三”失败")));
        const QString path =
            q(store::genealogyFolder(kId).string()) + QStringLiteral("/数据统计/卷零一统计.xlsx");
        QCOMPARE(messages.at(1), QStringLiteral("OK!文件已经保存至") + path);
        QCOMPARE(shownRows, 7);
        // The failed volume leaves no workbook behind.
        QVERIFY(!QFileInfo::exists(q(store::genealogyFolder(kId).string()) +
                                   QStringLiteral("/数据统计/卷零三统计.xlsx")));
        keepFile(path, QStringLiteral("StatisticsWindow"));
        // The saved workbook is read back, and its last count row matches the generation 5 figures
        // from makeGenealogy.
        const auto book = office::readWorkbook(path.toStdString());
        QVERIFY(book);
        QCOMPARE(row(*book->sheet(1), 7).join(u','), QStringLiteral("第5世,4,2,2,2,2"));
    }

    void registerGrid()
    {
        sheets::openExcelSession();
        // An empty name and hall leave the title as the bare 新增及修改人员登记表; registerWindowStaysOpen
        // shows the two put in front of it.
        writeRegisterSheet("", "");
        const office::Sheet& sheet = *sheets::activeSheet();
        QCOMPARE(cellText(sheet, "A1"), QStringLiteral("新增及修改人员登记表"));
        QCOMPARE(sheet.rowHeight(1), 40.0);
        QCOMPARE(sheet.rowHeight(5), 150.0);
        QCOMPARE(sheet.columnWidth(6), 38.0);
        QVERIFY(sheet.format(2, 1).stacked && sheet.format(2, 9).stacked);
        QVERIFY(!sheet.format(2, 6).stacked && !sheet.format(2, 8).stacked);
        QCOMPARE(cellText(sheet, "H2"), QStringLiteral("祥细地址"));
        QCOMPARE(cellText(sheet, "A7"), QStringLiteral("审核人签字："));
        using office::LineStyle;
        QCOMPARE(sheet.topLine(4, 6).style, LineStyle::Thin); // inside the rows to fill in
        QCOMPARE(sheet.leftLine(4, 6).style, LineStyle::Thin);
        QCOMPARE(sheet.topLine(2, 3).style, LineStyle::Double); // frame over row 2
        QCOMPARE(sheet.topLine(8, 3).style, LineStyle::Double); // and under row 7
        QCOMPARE(sheet.leftLine(1, 1).style, LineStyle::None);  // not around the title
        // The form is left unprotected and prints on a single page.
        QVERIFY(!sheet.isProtected());
        QCOMPARE(office::Pagination(sheet).pageCount(), 1);
    }

    void failedSaveClosesTheWorkbook()
    {
        // A file stands where the output folder belongs: the save fails.
        const std::filesystem::path folder = store::genealogyFolder(kId);
        std::filesystem::create_directories(folder);
        QFile blocker(q((folder / "新增及修改").string()));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ui::ScriptedDialogService dialogs;
        // The failed export returns false and shows exactly one message.
        QVERIFY(!exportRegisterSheet(kId, "张氏宗谱", "百忍堂"));
        QCOMPARE(dialogs.shown().size(), 1);
        QCOMPARE(dialogs.shown()[0].flags, 16); // stop
        // The workbook opened for the form is closed on failure, leaving no active sheet.
        QVERIFY(!sheets::activeSheet());
    }

    void registerWindowStaysOpen()
    {
        makeGenealogy();
        ui::ScriptedDialogService dialogs;
        QStringList titles;
        dialogs.onPreview([&](const auto&) {
            // Each print collects the A1 title of the previewed sheet.
            titles << cellText(*sheets::activeSheet(), "A1");
            keepSample(*sheets::activeSheet(), QStringLiteral("RegisterSheetWindow"));
        });
        dialogs.onDialog([&](QDialog* d) {
            auto* w = qobject_cast<RegisterSheetWindow*>(d);
            // The name box starts from the saved start settings, 张氏宗谱, and any other dialog
            // returns -1.
            if (!w || w->nameBox()->text() != QStringLiteral("张氏宗谱"))
                return -1;
            // Two prints come from one open window. The second, made after the name is edited,
            // must still produce a sheet, so the window stays open between prints.
            w->printButton()->click();
            w->nameBox()->setText(QStringLiteral("李氏宗谱"));
            w->printButton()->click();
            return w->result();
        });
        QVERIFY(ui::loadWindow(editor::names::registerSheetWindow()));
        QCOMPARE(titles, (QStringList{QStringLiteral("张氏宗谱百忍堂新增及修改人员登记表"),
                                      QStringLiteral("李氏宗谱百忍堂新增及修改人员登记表")}));
        // Both prints save to the same path, so the file holds the second title.
        const QString path = q(store::genealogyFolder(kId).string()) +
                             QStringLiteral("/新增及修改/新增及修改人员登记表.xlsx");
        keepFile(path, QStringLiteral("RegisterSheetWindow"));
        const auto book = office::readWorkbook(path.toStdString());
        QVERIFY(book);
        QCOMPARE(cellText(*book->sheet(1), "A1"),
                 QStringLiteral("李氏宗谱百忍堂新增及修改人员登记表"));
        // Editing the name box changed only the printed title, not the saved start settings.
        QCOMPARE(q(store::readStartSettings().name), QStringLiteral("张氏宗谱"));
    }
};

// QTEST_MAIN builds a full QApplication, which these tests need because they create dialogs and
// widgets.
QTEST_MAIN(TestStatistics)
#include "tst_statistics.moc"
