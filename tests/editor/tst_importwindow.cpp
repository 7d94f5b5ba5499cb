#include "GenealogyFixture.h"
#include "editor/ImportWindow.h"
#include "editor/MainWindow.h"
#include "platform/db/Recordset.h"
#include "platform/office/Workbook.h"
#include "platform/office/XlsxWriter.h"
#include "platform/ui/ScriptedDialogService.h"
#include "sheets/ExcelSession.h"
#include "sheets/TextHelpers.h"
#include "support/Controls.h"
#include "support/GenealogyFixture.h"

#include <QComboBox>
#include <QFile>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QTreeWidget>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <map>
#include <string>
#include <xlsxwriter.h>

#include <sys/stat.h>

using editor::ImportWindow;
using testsupport::button;
using testsupport::combo;

namespace
{

QString data(const char* name)
{
    return qEnvironmentVariable("ZONGPU_SOURCE_DIR") + QStringLiteral("/tests/data/import/") +
           QString::fromUtf8(name);
}

void chooseVolume(ImportWindow& w, const QString& volume)
{
    testsupport::choose(combo(&w, "组合框_卷名"), volume);
}

// Opens `file` and imports its first sheet into `volume`, confirming.
void runImport(ImportWindow& w, ui::ScriptedDialogService& script, const QString& file,
               const QString& volume)
{
    script.answer(file);
    button(&w, "按钮_选择EXCEL文件")->click();
    chooseVolume(w, volume);
    script.answer(0);
    button(&w, "按钮_导入")->click();
}

const char* const kColumns[] = {"bh", "mz", "fbh", "zfbh", "sdh", "zhn", "ph",
                                "fz", "js", "zf",  "li",   "zz",  "xc"};

std::string rowDump(GenealogyFixture& g, const std::string& table)
{
    db::Recordset rs;
    rs.bind(g.db());
    rs.open("select bh,mz,fbh,zfbh,sdh,zhn,ph,fz,js,zf,li,zz,xc from \"" + table +
            "\" order by bh");
    std::string out;
    for (int i = 0; i < rs.recordCount(); ++i, rs.moveNext())
        for (int c = 0; c < 13; ++c)
            out += rs.text(c) + (c == 12 ? "\n" : "|");
    return out;
}

// The long texts of make-fixtures.py: n characters (code points), `wide` of
// them from Extension B, from paragraphs of a biography.
QString biography(int n, int wide = 0)
{
    static const std::u32string paragraph =
        U"公讳德华，字子实，号松岩，世居湖南长沙之东乡。幼而颖悟，读书过目成诵，"
        U"年十六补博士弟子员。以家贫辍学，躬耕养亲，事父母以孝闻，乡里称之。"
        U"中岁经营盐业，往来湘汉之间，所得悉以周济族人，修祠堂，置义田，立家塾。"
        U"晚岁手订家训数千言，课孙读书，寿七十有三。\n";
    static const std::u32string wideNames = U"𠀀𠀾𡗗𪚥𠮷𡈽𤋮𧺆";
    std::u32string out;
    const int step = wide > 0 ? n / wide : 0;
    int placed = 0;
    for (std::size_t i = 0; int(out.size()) < n; ++i) {
        if (wide > 0 && int(out.size()) % step == step - 1 && placed < wide) {
            out += wideNames[i % wideNames.size()];
            ++placed;
        } else {
            out += paragraph[i % paragraph.size()];
        }
    }
    return QString::fromStdU32String(out);
}

// The volume after importing members() of make-fixtures.py: `count` rows,
// texts of column I (and L) by row number.
QString memberRows(int count, const std::map<int, QString>& biographies,
                   const std::map<int, QString>& places = {})
{
    QString out = QStringLiteral("1|长房|0|0|1||||||||\n");
    for (int bh = 2; bh <= count; ++bh) {
        const auto bio = biographies.find(bh);
        const auto place = places.find(bh);
        out += QStringLiteral("%1|德%1|1|1|20|子|1|某子|%2|1||%3|0\n")
                   .arg(bh)
                   .arg(bio != biographies.end() ? bio->second : QString())
                   .arg(place != places.end() ? place->second : QStringLiteral("湖南长沙"));
    }
    return out;
}

// Sheet 1 of `book` with the import heading in row 1.
office::Sheet& headedSheet(office::Workbook& book)
{
    office::Sheet& sheet = *book.sheet(1);
    for (int c = 0; c < 13; ++c)
        sheet.setValue({1, c + 1, 1, c + 1}, kColumns[c]);
    return sheet;
}

} // namespace

class TestImportWindow : public QObject
{
    Q_OBJECT
  private Q_SLOTS:
    void cleanup() { sheets::releaseExcelSession(); }

    void eachFormat_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << data("members.xlsx");
        QTest::newRow("xls") << data("members.xls");
        QTest::newRow("ods") << data("members.ods");
    }
    void eachFormat()
    {
        QFETCH(QString, file);
        GenealogyFixture g;
        g.addVolumes(2, {"世系", "传记"});
        g.addRow("卷零二", 7, "旧人", 0, 1);
        ui::ScriptedDialogService script;
        ImportWindow w;
        QCOMPARE(w.windowTitle(), QStringLiteral("导入EXCEL文件数据到谱中_窗口"));
        QCOMPARE(combo(&w, "组合框_卷名")->count(), 2); // both types are listed
        QVERIFY(!button(&w, "按钮_导入")->isEnabled());
        chooseVolume(w, QStringLiteral("卷零二"));
        QCOMPARE(button(&w, "按钮_导入")->text(), QStringLiteral("点我开始导入"));

        runImport(w, script, file, QStringLiteral("卷零二"));
        QCOMPARE(combo(&w, "组合框_表名")->count(), 1);
        if (const QByteArray shots = qgetenv("ZONGPU_SCREENSHOTS"); !shots.isEmpty())
            w.grab().save(QString::fromUtf8(shots) + QStringLiteral("/import-window.png"));
        QCOMPARE(script.shown().at(1).title, QStringLiteral("删除提示"));
        QCOMPARE(
            script.shown().at(1).text,
            QStringLiteral("您真的要导入数据吗？\r\n注意!这将删除[卷零二]内所有数据并不可恢复!!"));
        QCOMPARE(script.messages().last(), QStringLiteral("OK！导入成功！共导入3行。"));
        QCOMPARE(script.shown().last().title, QStringLiteral("关闭提示"));
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(
            QString::fromStdString(rowDump(g, "卷零二")),
            QString::fromUtf8(
                "1|长房|0|0|1||||||||\n"
                "2|德华|1|0|20|子|1|某长子|生于二零零八年正月初一日，卒于一九八七年腊月卅日。|1|"
                "13800000000|湖南长沙|0\n"
                "3|正林|2|2|21|子|2|德华次子||0|||1\n"));
    }

    // Sheets as different generators write them, and crafted ones, through
    // the whole import: each gives the rows the sheet holds, or is refused
    // with its reason (the path said once) and the volume stays.
    void generatorsAndCraftedFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("rows");   // the volume afterwards, when imported
        QTest::addColumn<QString>("reason"); // the refusal, when refused
        const QString members = QString::fromUtf8(
            "1|长房|0|0|1||||||||\n"
            "2|德华|1|0|20|子|1|某长子|生于二零零八年正月初一日，卒于一九八七年腊月卅日。|1|"
            "13800000000|湖南长沙|0\n");
        const QString third = QStringLiteral("3|正林|2|2|21|子|2|德华次子||0|||1\n");
        // A boolean in K and a date in L; B3 rich text, E3 a formula's result.
        const QString typed = QStringLiteral("3|正林|2|2|21|子|2|德华次子||0|TRUE|2008-01-01|1\n");
        QTest::newRow("LibreOffice xlsx, shared strings") << "members.xlsx" << members + third << "";
        QTest::newRow("LibreOffice ods") << "members.ods" << members + third << "";
        QTest::newRow("LibreOffice xls") << "members.xls" << members + third << "";
        QTest::newRow("openpyxl: inline strings, absolute part names")
            << "openpyxl.xlsx" << members + third << "";
        QTest::newRow("openpyxl: a value in XFD") << "openpyxl-xfd.xlsx" << members + third << "";
        QTest::newRow("LibreOffice ods of the same") << "libreoffice-types.ods" << members + typed
                                                     << "";
        QTest::newRow("LibreOffice xls of the same") << "libreoffice-types.xls" << members + typed
                                                     << "";
        QTest::newRow("streaming writer: inline strings and runs")
            << "streaming-inline.xlsx" << members + third << "";
        QTest::newRow("a shared string that is missing")
            << "missing-shared-string.xlsx" << ""
            << "工作表“名单”的单元格B2的文字无法读取（共享字符串7不存在）";
        QTest::newRow("a sheet whose part is missing")
            << "sheet-part-missing.xlsx" << ""
            << "找不到工作表“名单”（xl/worksheets/sheet9.xml）";
        QTest::newRow("merges beyond the limit")
            << "merges-bomb.xlsx" << "" << "单元格超过2000000个（含合并的单元格）";
        QTest::newRow("spans beyond the limit")
            << "spans-bomb.ods" << "" << "单元格超过2000000个（含合并的单元格）";
        QTest::newRow("bad CRC") << "bad-crc.xlsx" << ""
                                 << "压缩项xl/worksheets/sheet1.xml：校验值（CRC）不符，文件已损坏";
        const QString noResult = QStringLiteral(
            "的公式没有保存计算结果（请先在电子表格程序中打开此文件并保存，再导入）");
        QTest::newRow("openpyxl: a formula without its result, text column")
            << "openpyxl-formula-text.xlsx" << "" << QStringLiteral("工作表“名单”的单元格I3") + noResult;
        QTest::newRow("openpyxl: a formula without its result, number column")
            << "openpyxl-formula-number.xlsx" << "" << QStringLiteral("工作表“名单”的单元格E3") + noResult;
        const QString longest = memberRows(3, {{2, biography(32767)}, {3, biography(8300)}});
        QTest::newRow("LibreOffice xls: 32767 characters over CONTINUE records")
            << "libreoffice-32767.xls" << longest << "";
        QTest::newRow("LibreOffice ods of the same") << "libreoffice-32767.ods" << longest << "";
        QTest::newRow("LibreOffice xls: 60 members, three long biographies")
            << "libreoffice-long-biographies.xls"
            << memberRows(60, {{7, biography(9000)}, {31, biography(12000)}, {59, biography(8160)}})
            << "";
        const QString wide =
            memberRows(3, {{2, biography(32767, 3000)}, {3, biography(17000, 1000)}});
        QTest::newRow("LibreOffice ods: Extension B, 32767 characters")
            << "libreoffice-extension-b.ods" << wide << "";
        QTest::newRow("LibreOffice xlsx: Extension B, 32767 UTF-16 units")
            << "libreoffice-extension-b.xlsx"
            << memberRows(3, {{2, biography(29767, 3000)}, {3, biography(17000, 1000)}}) << "";
        QTest::newRow("LibreOffice ods: one character over the limit")
            << "libreoffice-extension-b-over.ods" << "" << "工作表“over”的单元格I3超过32767个字";
        const QString escaped =
            memberRows(3, {{2, QStringLiteral("公讳德华。\r\n幼而颖悟。\r\n")}, {3, QStringLiteral("见_x0041_号")}},
                       {{3, QStringLiteral("湖南_x000D_长沙")}});
        QTest::newRow("xlsxwriter: CR LF and a literal _x0041_, shared strings")
            << "xlsxwriter-escapes.xlsx" << escaped << "";
        QTest::newRow("xlsxwriter constant memory: the same, inline strings")
            << "xlsxwriter-escapes-inline.xlsx" << escaped << "";
        const QString framed = memberRows(
            4, {{2, biography(3000, 100)}, {3, QStringLiteral("𠀾公讳德华。\n幼而颖悟。")}, {4, biography(500)}});
        QTest::newRow("pandas with openpyxl") << "pandas-openpyxl.xlsx" << framed << "";
        QTest::newRow("pandas with xlsxwriter") << "pandas-xlsxwriter.xlsx" << framed << "";
        // xlsxwriter marks every workbook to be calculated anew on loading.
        QTest::newRow("xlsxwriter: a formula, calculation on loading")
            << "xlsxwriter.xlsx" << "" << QStringLiteral("工作表“名单”的单元格E3") + noResult;
        QTest::newRow("xlsxwriter: formulas saved as 0, calculation on loading")
            << "xlsxwriter-formulas.xlsx" << "" << QStringLiteral("工作表“名单”的单元格E3") + noResult;
        QTest::newRow("odfpy: a text formula without its result")
            << "odfpy-formula-text.ods" << "" << QStringLiteral("工作表“名单”的单元格I3") + noResult;
        QTest::newRow("Excel 2.1 (BIFF2)")
            << "excel21-biff2.xls" << ""
            << "只能读取Excel 97及以后格式的.xls文件，请先在电子表格程序中另存为.xlsx";
        // Numbers as their formats show them: 2 as "0.00", 25% and 25.5%,
        // phone, postcodes, "第"0"世", General 0.1 + 0.2 and 18 digits.
        const QString formatted = QStringLiteral(
            "1|长房|0|0|1||||||||\n"
            "2|德华|1|0|20|子|1|某长子|25%|1|0000-88886666|010001|0\n"
            "3|正林|2|2|21|子|2|第21世|0.3|0|000731|3.14|1\n"
            "4|正德|2|2|22|子|1|正林长子|25.5%||4.30102199001011E+017|1.01|\n");
        QTest::newRow("xlsxwriter: number formats") << "number-formats.xlsx" << formatted << "";
        QTest::newRow("LibreOffice ods: number formats") << "number-formats.ods" << formatted << "";
        QTest::newRow("LibreOffice xls: number formats") << "number-formats.xls" << formatted << "";
        const QString dated = QString::fromUtf8(
            "1|长房|0|0|1||||||||\n"
            "2|德华|1|0|20|子|1|某长子|生于二零零八年正月初一日，卒于一九八七年腊月卅日。|1|"
            "13800000000|1987-12-30|\n");
        QTest::newRow("SheetJS: an ISO date with a zone") << "sheetjs-iso-date.xlsx" << dated << "";
        QTest::newRow("ods: an ISO date with a zone") << "iso-date-zone.ods" << dated << "";
        QTest::newRow("a long text in column N and on another sheet")
            << "long-other-sheet.xlsx" << members + third << "";
        QTest::newRow("LibreOffice ods of the same") << "long-other-sheet.ods" << members + third << "";
        QTest::newRow("FIFO") << "fifo" << "" << "这不是普通文件（可能是管道或设备）";
        QTest::newRow("folder") << "folder" << "" << "这是文件夹，不是文件";
    }
    void generatorsAndCraftedFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, rows);
        QFETCH(QString, reason);
        GenealogyFixture g;
        g.addVolumes(1);
        g.addRow("卷零一", 7, "旧人", 0, 1);
        QTemporaryDir dir;
        QString path = data(file.toUtf8().constData());
        if (file == u"fifo") {
            path = dir.filePath(QStringLiteral("名单.xlsx"));
            QCOMPARE(::mkfifo(path.toUtf8().constData(), 0600), 0);
        } else if (file == u"folder") {
            path = dir.filePath(QStringLiteral("名单.xlsx"));
            QVERIFY(QDir().mkpath(path));
        }
        ui::ScriptedDialogService script;
        ImportWindow w;
        if (!reason.isEmpty()) {
            script.answer(path);
            button(&w, "按钮_选择EXCEL文件")->click();
            QCOMPARE(script.shown().size(), 2);
            QCOMPARE(script.shown().last().text,
                     QStringLiteral("无法读取文件") + path + QStringLiteral("：") + reason);
            QCOMPARE(script.shown().last().flags, 16);
            QVERIFY(!button(&w, "按钮_导入")->isEnabled());
            QCOMPARE(rowDump(g, "卷零一"), std::string("7|旧人|0|0|1|子|1|||1|||0\n"));
            return;
        }
        runImport(w, script, path, QStringLiteral("卷零一"));
        QCOMPARE(script.messages().last(),
                 QStringLiteral("OK！导入成功！共导入%1行。")
                     .arg(rows.count(QRegularExpression(QStringLiteral("(^|\n)\\d+\\|")))));
        const QString stored = QString::fromStdString(rowDump(g, "卷零一"));
        if (stored != rows) { // the first difference, not two long volumes
            qsizetype at = 0;
            while (at < stored.size() && at < rows.size() && stored[at] == rows[at])
                ++at;
            QCOMPARE(stored.mid(std::max<qsizetype>(0, at - 20), 60),
                     rows.mid(std::max<qsizetype>(0, at - 20), 60));
            QCOMPARE(stored.size(), rows.size());
        }
    }

    // A sheet with a text over the cell limit is refused when it is the
    // one chosen; the file's other sheet imports.
    void otherSheetIsRefusedWhenChosen()
    {
        GenealogyFixture g;
        g.addVolumes(1);
        g.addRow("卷零一", 7, "旧人", 0, 1);
        ui::ScriptedDialogService script;
        ImportWindow w;
        const QString file = data("long-other-sheet.xlsx");
        script.answer(file);
        button(&w, "按钮_选择EXCEL文件")->click();
        QComboBox* sheets = combo(&w, "组合框_表名");
        QCOMPARE(sheets->count(), 2);
        testsupport::choose(sheets, QStringLiteral("谱序"));
        button(&w, "按钮_导入")->click();
        QCOMPARE(script.shown().last().text,
                 QStringLiteral("无法读取文件") + file +
                     QStringLiteral("：工作表“谱序”的单元格A1超过32767个字"));
        QCOMPARE(script.shown().last().flags, 16);
        QCOMPARE(rowDump(g, "卷零一"), std::string("7|旧人|0|0|1|子|1|||1|||0\n"));

        testsupport::choose(sheets, QStringLiteral("名单"));
        script.answer(0);
        button(&w, "按钮_导入")->click();
        QCOMPARE(script.messages().last(), QStringLiteral("OK！导入成功！共导入3行。"));
    }

    // While the reader runs the window takes events: a busy bar, and the
    // choose button, captioned for it, cancels.
    void readingCanBeCancelled()
    {
        GenealogyFixture g;
        g.addVolumes(1);
        ui::ScriptedDialogService script;
        ImportWindow w;
        QProgressBar* bar = w.findChild<QProgressBar*>(QStringLiteral("进度条1"));
        QPushButton* choose = button(&w, "按钮_选择EXCEL文件");
        bool seen = false;
        QTimer::singleShot(0, &w, [&] {
            seen = bar->maximum() == 0 && choose->text() == QStringLiteral("取消读取") &&
                   !combo(&w, "组合框_卷名")->isEnabled();
            choose->click();
        });
        script.answer(data("members.xlsx"));
        choose->click();
        QVERIFY(seen);
        QCOMPARE(script.shown().size(), 1); // the file dialog; no message
        QCOMPARE(choose->text(), QStringLiteral("选择EXCEL文件"));
        QCOMPARE(bar->maximum(), 100);
        QVERIFY(!button(&w, "按钮_导入")->isEnabled());
        QCOMPARE(combo(&w, "组合框_表名")->count(), 0);

        // Closing the window while reading stops the reader and closes it.
        w.show();
        QTimer::singleShot(0, &w, [&] { w.reject(); });
        script.answer(data("members.xlsx"));
        choose->click();
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QVERIFY(!w.isVisible());
        QCOMPARE(script.shown().size(), 2);
    }

    void cancelsChangeNothing()
    {
        GenealogyFixture g;
        g.addVolumes(1);
        g.addRow("卷零一", 7, "旧人", 0, 1);
        ui::ScriptedDialogService script;
        ImportWindow w;
        script.answer(QString()); // the file dialog is cancelled
        button(&w, "按钮_选择EXCEL文件")->click();
        QVERIFY(!button(&w, "按钮_导入")->isEnabled());
        QCOMPARE(script.shown().size(), 1);

        script.answer(data("members.xlsx"));
        button(&w, "按钮_选择EXCEL文件")->click();
        script.answer(1); // 取消
        button(&w, "按钮_导入")->click();
        QCOMPARE(rowDump(g, "卷零一"), std::string("7|旧人|0|0|1|子|1|||1|||0\n"));
        QCOMPARE(w.result(), int(QDialog::Rejected));
    }

    void unreadableFileIsReported()
    {
        GenealogyFixture g;
        g.addVolumes(1);
        ui::ScriptedDialogService script;
        ImportWindow w;
        script.answer(data("README.md"));
        button(&w, "按钮_选择EXCEL文件")->click();
        QCOMPARE(script.shown().last().flags, 16);
        QVERIFY(!button(&w, "按钮_导入")->isEnabled());
    }

    // Files no reader library copes with are refused with a reason; the
    // program and the open volume stay as they were.
    void hostileFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("nine bytes of a zip") << QByteArray("PK\x03\x04\x14\x00\x00\x00\x08", 9);
        QTest::newRow("damaged ole")
            << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(4096, '\x7f');
        QTest::newRow("empty") << QByteArray();
    }
    // A compound file whose root entry is damaged: refused, and the volume
    // stays.
    void damagedXlsLeavesTheProgram()
    {
        GenealogyFixture g;
        g.addVolumes(1);
        g.addRow("卷零一", 7, "旧人", 0, 1);
        ui::ScriptedDialogService script;
        ImportWindow w;
        script.answer(data("damaged-byte.xls"));
        button(&w, "按钮_选择EXCEL文件")->click();
        QCOMPARE(script.shown().size(), 2);
        QVERIFY(script.shown().last().text.endsWith(QStringLiteral("：.xls文件的结构已损坏")));
        QCOMPARE(rowDump(g, "卷零一"), std::string("7|旧人|0|0|1|子|1|||1|||0\n"));
    }

    void hostileFilesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        GenealogyFixture g;
        g.addVolumes(1);
        g.addRow("卷零一", 7, "旧人", 0, 1);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("hostile.xlsx"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        ui::ScriptedDialogService script;
        ImportWindow w;
        script.answer(file);
        button(&w, "按钮_选择EXCEL文件")->click();
        QCOMPARE(script.shown().size(), 2);
        QVERIFY(script.shown().last().text.startsWith(QStringLiteral("无法读取文件") + file +
                                                      QStringLiteral("：")));
        QCOMPARE(script.shown().last().flags, 16);
        QVERIFY(!button(&w, "按钮_导入")->isEnabled());
        QCOMPARE(rowDump(g, "卷零一"), std::string("7|旧人|0|0|1|子|1|||1|||0\n"));
    }

    // Cells at A1 and far down and right: only columns A .. M of the rows
    // that hold data are read; the far row is checked like any other.
    void farCellsReadOnlyDataRows()
    {
        GenealogyFixture g;
        g.addVolumes(1);
        QTemporaryDir dir;
        office::Workbook book;
        office::Sheet& sheet = headedSheet(book);
        const char* row[] = {"1", "长房", "0", "0", "1"};
        for (int c = 0; c < 5; ++c)
            sheet.setValue({2, c + 1, 2, c + 1}, row[c]);
        sheet.setValue({office::kMaxRows, 13, office::kMaxRows, 13}, "1");
        sheet.setValue(
            {office::kMaxRows, office::kMaxColumns, office::kMaxRows, office::kMaxColumns}, "far");
        const QString file = dir.filePath(QStringLiteral("far.xlsx"));
        QVERIFY(office::saveXlsx(book, file.toStdString()));
        ui::ScriptedDialogService script;
        ImportWindow w;
        runImport(w, script, file, QStringLiteral("卷零一"));
        QCOMPARE(script.messages().last(),
                 QStringLiteral(
                     "表中有以下问题，谱卷未作任何改动：\r\n第1048576行：编号不是有效的整数"
                     "\r\n第1048576行：父编号不是有效的整数\r\n第1048576行：真父编号不是有效的整数"
                     "\r\n第1048576行：世代号不是有效的整数"));
    }

    void badRowsChangeNothing()
    {
        GenealogyFixture g;
        g.addVolumes(1);
        g.addRow("卷零一", 7, "旧人", 0, 1);
        QTemporaryDir dir;
        office::Workbook book;
        office::Sheet& sheet = headedSheet(book);
        const char* rows[][5] = {{"1", "长房", "0", "0", "1"},
                                 {"x", "德华", "1", "0", "20"},
                                 {"3", "正林", "1", "0", "二十"},
                                 {"1", "重号", "0", "0", "1"}};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 5; ++c)
                sheet.setValue({r + 2, c + 1, r + 2, c + 1}, rows[r][c]);
        sheet.setValue({2, 13, 2, 13}, "0");
        const QString file = dir.filePath(QStringLiteral("bad.xlsx"));
        QVERIFY(office::saveXlsx(book, file.toStdString()));

        ui::ScriptedDialogService script;
        ImportWindow w;
        runImport(w, script, file, QStringLiteral("卷零一"));
        QCOMPARE(script.messages().last(),
                 QStringLiteral("表中有以下问题，谱卷未作任何改动：\r\n第3行：编号不是有效的整数"
                                "\r\n第4行：世代号不是有效的整数\r\n第5行：编号1重复"));
        QCOMPARE(rowDump(g, "卷零一"), std::string("7|旧人|0|0|1|子|1|||1|||0\n"));
        QVERIFY(w.result() != int(QDialog::Accepted));
    }

    // The largest volume as a streaming writer saves it: 30,000 rows of
    // inline strings (libxlsxwriter's constant-memory mode, as Python
    // xlsxwriter's), whose sheet XML is far larger than the texts taken.
    void largestVolumeImportsWhole()
    {
        GenealogyFixture g;
        g.addVolumes(1);
        g.addRow("卷零一", 7, "旧人", 0, 1);
        QTemporaryDir dir;
        const std::string file = dir.filePath(QStringLiteral("volume.xlsx")).toStdString();
        constexpr int kRows = 30000;
        const std::string paragraph = biography(620).toStdString();
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        lxw_workbook* book = workbook_new_opt(file.c_str(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, "名单");
        for (int c = 0; c < 13; ++c)
            worksheet_write_string(sheet, 0, lxw_col_t(c), kColumns[c], nullptr);
        for (int r = 1; r <= kRows; ++r) {
            const std::string bh = std::to_string(r);
            const std::string js = "编号" + bh + "。" + paragraph;
            const char* texts[13] = {nullptr, "德华",     nullptr, nullptr, nullptr, "子", "1",
                                     "某子",  js.c_str(), "1",     "13800000000", "湖南长沙", "0"};
            worksheet_write_number(sheet, lxw_row_t(r), 0, r, nullptr);
            worksheet_write_number(sheet, lxw_row_t(r), 2, 0, nullptr);
            worksheet_write_number(sheet, lxw_row_t(r), 3, 0, nullptr);
            worksheet_write_number(sheet, lxw_row_t(r), 4, 1, nullptr);
            for (int c = 0; c < 13; ++c)
                if (texts[c])
                    worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), texts[c], nullptr);
        }
        QCOMPARE(int(workbook_close(book)), int(LXW_NO_ERROR));

        ui::ScriptedDialogService script;
        ImportWindow w;
        runImport(w, script, QString::fromStdString(file), QStringLiteral("卷零一"));
        QCOMPARE(script.messages().last(), QStringLiteral("OK！导入成功！共导入30000行。"));
        db::Recordset rs;
        rs.bind(g.db());
        QVERIFY(rs.open("select count(*), sum(length(js)) from 卷零一"));
        QCOMPARE(rs.text(0), std::string("30000"));
        // Every biography whole: "编号" + the number + "。" + 620 characters.
        long long characters = 0;
        for (int r = 1; r <= kRows; ++r)
            characters += 3 + qsizetype(std::to_string(r).size()) + 620;
        QCOMPARE(rs.text(1), std::to_string(characters));
        QVERIFY(rs.open("select js from 卷零一 where bh = 29999"));
        QCOMPARE(QString::fromStdString(rs.text(0)),
                 QStringLiteral("编号29999。") + QString::fromStdString(paragraph));
    }

    void roundTripOfAWholeVolume()
    {
        GenealogyFixture g;
        fixture::GenealogyOptions options;
        options.genealogyId = GenealogyFixture::kId + "副本";
        options.members = 300;
        options.directoriesPerVolume = 3;
        fixture::GenealogyFixture made;
        QVERIFY(fixture::buildGenealogy(options, &made));
        db::Connection source;
        QVERIFY(source.open(made.database.string()));
        g.addVolumes(2);

        // Export the fixture's volume as an import sheet.
        office::Workbook book;
        office::Sheet& sheet = headedSheet(book);
        db::Recordset rs;
        rs.bind(source);
        QVERIFY(
            rs.open("select bh,mz,fbh,zfbh,sdh,zhn,ph,fz,js,zf,li,zz,xc from 卷零一 order by bh"));
        std::string expected;
        for (int r = 0; r < rs.recordCount(); ++r, rs.moveNext())
            for (int c = 0; c < 13; ++c) {
                sheet.setValue({r + 2, c + 1, r + 2, c + 1}, rs.text(c));
                expected += (c == 8 ? sheets::convertDateWords(rs.text(c)) : rs.text(c)) +
                            (c == 12 ? "\n" : "|");
            }
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("volume.xlsx"));
        QVERIFY(office::saveXlsx(book, file.toStdString()));

        ui::ScriptedDialogService script;
        ImportWindow w;
        runImport(w, script, file, QStringLiteral("卷零二"));
        QCOMPARE(script.messages().last(),
                 QStringLiteral("OK！导入成功！共导入%1行。").arg(rs.recordCount()));
        QCOMPARE(rowDump(g, "卷零二"), expected);
        QCOMPARE(w.findChild<QProgressBar*>(QStringLiteral("进度条1"))->value(), rs.recordCount());

        // The imported volume browses in the main window like any other.
        editor::MainWindow main;
        QTreeWidget* volumes = main.findChild<QTreeWidget*>(QStringLiteral("树型框_谱卷目录"));
        volumes->setCurrentItem(volumes->topLevelItem(1));
        QTreeWidget* content = main.findChild<QTreeWidget*>(QStringLiteral("树型框_卷内容"));
        QCOMPARE(content->topLevelItemCount(), 3);
        QTreeWidgetItem* first = content->topLevelItem(0);
        QCOMPARE(first->text(0), QStringLiteral("长房"));
        first->setExpanded(true);
        QVERIFY(first->childCount() > 0);
        content->setCurrentItem(first->child(0));
        QVERIFY(!store::programState().selectedBh.empty());
    }
};

QTEST_MAIN(TestImportWindow)
#include "tst_importwindow.moc"
