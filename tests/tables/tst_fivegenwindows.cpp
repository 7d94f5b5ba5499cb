#include "TableWindowTest.h"
#include "editor/WindowNames.h"
#include "platform/ui/WindowRegistry.h"
#include "sheets/SheetHelpers.h"
#include "support/ZipEntry.h"
#include "tables/FiveGenWindow.h"
#include "tables/ModernWindow.h"
#include "tables/TableRegistration.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <memory>

using tables::FiveGenWindow;

class TestFiveGenWindows : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void cleanup() { sheets::releaseExcelSession(); }

    void createdAndSizeRules()
    {
        GenealogyFixture f;
        fillLineage(f);
        ui::ScriptedDialogService script;
        FiveGenWindow w(true);
        QCOMPARE(w.windowTitle(), QStringLiteral("世系竖排置表至EXCEL窗口"));
        QCOMPARE(w.generateButton()->objectName(), QStringLiteral("查询按钮_世系竖"));
        QCOMPARE(w.generateButton()->text(), QStringLiteral("世系置表至EXCEL"));
        QCOMPARE(w.sizeBox()->currentText(), QStringLiteral("16.5"));
        QCOMPARE(w.sizeBox()->count(), 23);
        QCOMPARE(w.columnLineBytes(), 12);
        QCOMPARE(int(w.directoryNames().size()), 2);
        QVERIFY(w.findChild<QRadioButton*>(QStringLiteral("单选框_按目录顺序"))->isChecked());
        QCOMPARE(w.order(), tables::TableOrder::ByDirectory);

        w.charactersBox()->setCurrentIndex(1);
        Q_EMIT w.charactersBox()->activated(1);
        QCOMPARE(w.columnLineBytes(), 14);
        QCOMPARE(w.sizeBox()->currentText(), QStringLiteral("14.5"));
        w.charactersBox()->setCurrentIndex(0);
        Q_EMIT w.charactersBox()->activated(0);
        QCOMPARE(w.columnLineBytes(), 12);
        QCOMPARE(w.sizeBox()->currentText(), QStringLiteral("16.5"));

        // The specified order is not available: a message, the radio stays chosen.
        auto* specified = w.findChild<QRadioButton*>(QStringLiteral("单选框_按指定顺序"));
        QTest::mouseClick(specified, Qt::LeftButton);
        QCOMPARE(script.messages(),
                 QStringList{QStringLiteral("暂无此功能,下一版添加支线谱输出!")});
        QVERIFY(specified->isChecked());

        // A cancelled font dialog changes nothing.
        store::programState().outputFont = "楷体";
        QTest::mouseClick(w.fontButton(), Qt::LeftButton);
        QCOMPARE(w.fontBox()->text(), QStringLiteral("华文中宋"));
        QCOMPARE(store::programState().outputFont, std::string("楷体"));

        FiveGenWindow h(false);
        QCOMPARE(h.windowTitle(), QStringLiteral("世系横排置表至EXCEL窗口"));
        QCOMPARE(h.generateButton()->objectName(), QStringLiteral("查询按钮_世系_横排"));
        QVERIFY(!h.sizeBox());
        QVERIFY(!h.findChild<QWidget*>(QStringLiteral("选择框_加父子女关系")));
        QVERIFY(h.findChild<QWidget*>(QStringLiteral("选择框_去标点符号")));
    }

    void generatesSavesAndPreviews_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<bool>("byGeneration");
        QTest::newRow("vertical") << true << false;
        QTest::newRow("vertical by generation") << true << true;
        QTest::newRow("horizontal") << false << false;
        QTest::newRow("horizontal by generation") << false << true;
    }
    void generatesSavesAndPreviews()
    {
        QFETCH(bool, vertical);
        QFETCH(bool, byGeneration);
        GenealogyFixture f;
        fillLineage(f);
        ui::ScriptedDialogService script;
        FiveGenWindow w(vertical);
        if (byGeneration)
            w.findChild<QRadioButton*>(QStringLiteral("单选框_按世代顺序"))->setChecked(true);
        const QString snapshot = QStringLiteral("fivegen-%1%2")
                                     .arg(vertical ? QStringLiteral("v") : QStringLiteral("h"))
                                     .arg(byGeneration ? QStringLiteral("-gen") : QString());
        runGenerate(script, w.generateButton(), snapshot);

        const QString folder = vertical ? QStringLiteral("世系竖排") : QStringLiteral("世系横排");
        const QString file =
            vertical ? QStringLiteral("卷零一.xlsx") : QStringLiteral("卷零一横排.xlsx");
        const QString path = savedFile(folder, file, snapshot);
        QVERIFY(QFile::exists(path));
        QCOMPARE(script.messages().value(0), QStringLiteral("OK!文件已经保存至") + path);
        QCOMPARE(script.messages().value(1), QStringLiteral("OK!"));
        QCOMPARE(script.shown().at(1).kind, QStringLiteral("preview"));
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(w.statusLabel()->text(), QStringLiteral("置数据完毕！"));

        // One spread to a page in every viewer: printed at a fixed scale,
        // never fitted (which would drop the breaks), within its print area.
        const QByteArray xml = zipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        QVERIFY(!xml.contains("fitToPage"));
        QVERIFY(xml.contains("<rowBreaks count=\"3\""));
        QVERIFY(zipEntry(path, QStringLiteral("xl/workbook.xml")).contains("_xlnm.Print_Area"));

        // The saved file read back: the first member's name and the first page number.
        std::string error;
        QVERIFY2(sheets::openWorkbookFile(path.toStdString(), &error), error.c_str());
        if (vertical) {
            QCOMPARE(sheets::readCellText(1, 2, 18), std::string("德华"));
            QCOMPARE(sheets::readCellText(1, 5, 20), std::string("第一页"));
        } else {
            QCOMPARE(sheets::readCellText(1, 2, 2), std::string("德华"));
            QCOMPARE(sheets::readCellText(1, 8, 6), std::string("第一页"));
        }
        if (byGeneration)
            QCOMPARE(sheets::readCellText(1, 1, 2), std::string("德华世系"));
        else
            QCOMPARE(sheets::readCellText(1, 1, 1), std::string("长房"));
    }

    void windowsCarryTheirNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("caption");
        namespace names = editor::names;
        QTest::newRow("five-generation vertical")
            << names::fiveGenVerticalWindow() << QStringLiteral("世系竖排置表至EXCEL窗口")
            << QStringLiteral("查询按钮_世系竖") << QStringLiteral("世系置表至EXCEL");
        QTest::newRow("five-generation horizontal")
            << names::fiveGenHorizontalWindow() << QStringLiteral("世系横排置表至EXCEL窗口")
            << QStringLiteral("查询按钮_世系_横排") << QStringLiteral("世系置表至EXCEL");
        QTest::newRow("modern vertical")
            << names::modernVerticalWindow() << QStringLiteral("世系_现代竖置表窗口")
            << QStringLiteral("查询按钮_世系EXCEL") << QStringLiteral("世系_现代竖置表");
        QTest::newRow("modern horizontal")
            << names::modernHorizontalWindow() << QStringLiteral("世系_现代横打印预览窗口")
            << QStringLiteral("查询按钮_世系现代横") << QStringLiteral("世系_现代横打印预览");
    }
    void windowsCarryTheirNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QString, button);
        QFETCH(QString, caption);
        GenealogyFixture f;
        fillLineage(f);
        ui::ScriptedDialogService script;
        namespace names = editor::names;
        std::unique_ptr<tables::TableWindow> w;
        if (name == names::fiveGenVerticalWindow() || name == names::fiveGenHorizontalWindow())
            w = std::make_unique<FiveGenWindow>(name == names::fiveGenVerticalWindow());
        else
            w = std::make_unique<tables::ModernWindow>(name == names::modernVerticalWindow());
        QCOMPARE(w->objectName(), name);
        QCOMPARE(w->windowTitle(), title);
        QCOMPARE(w->generateButton()->objectName(), button);
        QCOMPARE(w->generateButton()->text(), caption);
    }

    void registeredUnderTheirNames()
    {
        ui::clearWindows();
        tables::registerTableWindows();
        namespace names = editor::names;
        for (const QString& name :
             {names::fiveGenVerticalWindow(), names::fiveGenHorizontalWindow(),
              names::modernVerticalWindow(), names::modernHorizontalWindow()})
            QVERIFY2(ui::isWindowRegistered(name), qPrintable(name));
        // Loading one opens it modally.
        GenealogyFixture f;
        fillLineage(f);
        ui::ScriptedDialogService script;
        QVERIFY(ui::loadWindow(names::modernHorizontalWindow()));
        QCOMPARE(script.shown().value(0).text, QStringLiteral("世系_现代横打印预览窗口"));
        ui::clearWindows();
    }

    void failedSaveKeepsTheWindow()
    {
        GenealogyFixture f;
        fillLineage(f);
        // A file where the output folder should be.
        QFile blocker(
            QString::fromStdString(store::genealogyFolder(GenealogyFixture::kId).string()) +
            QStringLiteral("/世系竖排"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ui::ScriptedDialogService script;
        FiveGenWindow w(true);
        QTest::mouseClick(w.generateButton(), Qt::LeftButton);
        QCOMPARE(script.shown().value(0).flags & 16, 16);
        QVERIFY(script.messages().value(0).startsWith(QStringLiteral("文件保存失败")));
        QCOMPARE(script.shown().size(), 1);
        QVERIFY(w.generateButton()->isEnabled());
        QCOMPARE(w.result(), int(QDialog::Rejected));
    }

    void traditionalAndWholeName()
    {
        GenealogyFixture f;
        fillLineage(f);
        f.exec("UPDATE 卷零一 SET mz='张德华' WHERE bh=2");
        ui::ScriptedDialogService script;
        FiveGenWindow w(true);
        w.scriptBox()->setCurrentIndex(1);
        Q_EMIT w.scriptBox()->activated(1);
        runGenerate(script, w.generateButton(), QStringLiteral("fivegen-v-trad"));
        const QString path = savedFile(QStringLiteral("世系竖排"), QStringLiteral("卷零一.xlsx"),
                                       QStringLiteral("fivegen-v-trad"));
        QVERIFY(sheets::openWorkbookFile(path.toStdString()));
        const office::Sheet* sheet = sheets::activeSheet();
        QCOMPARE(std::string(sheet->text(2, 18)), std::string("張德華"));
        QCOMPARE(std::string(sheet->text(6, 20)), std::string("百忍堂"));
    }
};

QTEST_MAIN(TestFiveGenWindows)
#include "tst_fivegenwindows.moc"
