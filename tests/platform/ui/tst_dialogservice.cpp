/*
 * Tests the dialog layer. It checks how message flags map to button captions, the escape button
 * and the icon. ScriptedDialogService replaces the active dialog service only while it exists,
 * answers queued requests in order and records everything it shows. The real widget service must
 * give message boxes enough room for their caption and text. The Chinese locale, translations and
 * file-dialog columns must apply whatever the session locale is.
 */
#include "platform/ui/ChineseTexts.h"
#include "platform/ui/MessageButtons.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/ui/WidgetDialogService.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

class TestDialogService : public QObject
{
    Q_OBJECT
  private Q_SLOTS:
    // Flags combine a button set and an icon value by addition, as in 4 + 48. The expected icon
    // column is always the icon part alone, and the escape index points at the last caption
    // whenever there is more than one.
    void buttons_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<int>("escape");
        QTest::addColumn<int>("icon");
        // With flags 0 the result is a single confirm button; escape falls back to index 0 because
        // there is no cancel choice.
        QTest::newRow("ok") << 0 << QStringList{QStringLiteral("确定")} << 0 << 0;
        QTest::newRow("ok/cancel question")
            << 1 + 32 << QStringList{QStringLiteral("确定"), QStringLiteral("取消")} << 1 << 32;
        QTest::newRow("yes/no warning")
            << 4 + 48 << QStringList{QStringLiteral("是"), QStringLiteral("否")} << 1 << 48;
        QTest::newRow("yes/no/cancel")
            << 3 << QStringList{QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("取消")}
            << 2 << 0;
        QTest::newRow("information") << 64 << QStringList{QStringLiteral("确定")} << 0 << 64;
        QTest::newRow("stop") << 16 << QStringList{QStringLiteral("确定")} << 0 << 16;
    }
    void buttons()
    {
        QFETCH(int, flags);
        QFETCH(QStringList, captions);
        QFETCH(int, escape);
        QFETCH(int, icon);
        QCOMPARE(ui::messageButtonCaptions(flags), captions);
        QCOMPARE(ui::messageEscapeIndex(flags), escape);
        QCOMPARE(ui::messageIcon(flags), icon);
    }

    // Answers are queued first and then taken in request order, so the integer goes to the message
    // box and the string to the input dialog.
    void scriptedAnswersInOrderAndRecords()
    {
        ui::ScriptedDialogService script;
        script.answer(1);
        script.answer(QStringLiteral("5"));
        QCOMPARE(ui::dialogs().messageBox(QStringLiteral("你确定要退出吗？"), 1 + 32,
                                          QStringLiteral("退出")),
                 1);
        // The initial "1" must be overwritten by the scripted "5", which shows the answer replaces
        // the value rather than defaulting to it.
        QString value = QStringLiteral("1");
        QVERIFY(ui::dialogs().inputText(QStringLiteral("数量"), QString(), &value));
        QCOMPARE(value, QStringLiteral("5"));
        // Out of answers: a message presses its first button, a file dialog cancels.
        QCOMPARE(ui::dialogs().messageBox(QStringLiteral("完成")), 0);
        QVERIFY(ui::dialogs().openFileName(QStringLiteral("打开"), QString(), QString()).isEmpty());

        // Four dialogs are recorded: two messages, the input and the file dialog. The input and
        // the file dialog got an empty title, so they are recorded under the default title 宗谱.
        // messages() holds only message-box texts, not the input prompt.
        QCOMPARE(script.shown().size(), 4);
        QCOMPARE(script.shown().at(0).title, QStringLiteral("退出"));
        QCOMPARE(script.shown().at(1).title, QStringLiteral("宗谱"));
        QCOMPARE(script.shown().at(2).title, QStringLiteral("宗谱"));
        QCOMPARE(script.messages(),
                 (QStringList{QStringLiteral("你确定要退出吗？"), QStringLiteral("完成")}));
    }

    void scriptedCancelsInputAndFont()
    {
        ui::ScriptedDialogService script;
        // A null QVariant answer counts as cancelling: inputText returns false and must leave the
        // caller's value untouched.
        script.answer(QVariant());
        QString value = QStringLiteral("keep");
        QVERIFY(!ui::dialogs().inputText(QStringLiteral("p"), QString(), &value));
        QCOMPARE(value, QStringLiteral("keep"));
        QFont font;
        // With no answers left, the font chooser also reports a cancel.
        QVERIFY(!ui::dialogs().chooseFont(&font));
    }

    void scriptedWindowsAndRestore()
    {
        {
            ui::ScriptedDialogService script;
            QDialog dialog;
            dialog.setWindowTitle(QStringLiteral("窗口"));
            // Without a dialog handler, execDialog rejects.
            QCOMPARE(ui::dialogs().execDialog(&dialog), int(QDialog::Rejected));
            // Once a handler is set, its return value becomes the dialog result; the title 窗口 has
            // two characters, so 2 is expected.
            script.onDialog([](QDialog* d) { return d->windowTitle().size(); });
            QCOMPARE(ui::dialogs().execDialog(&dialog), 2);
            QCOMPARE(&ui::dialogs(), static_cast<ui::DialogService*>(&script));
        }
        // Leaving the scope destroys the script, and ui::dialogs() must then point back to a
        // non-scripted service.
        QVERIFY(dynamic_cast<ui::ScriptedDialogService*>(&ui::dialogs()) == nullptr);
    }

    // A short message leaves its caption room beside the window manager's buttons.
    void shortMessageKeepsItsCaptionInSight()
    {
        int width = 0;
        int captionWidth = 0;
        // messageBox blocks in its modal loop. The zero-delay timer fires inside that loop,
        // measures the open box and rejects it so that messageBox can return.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QCOMPARE(box->windowTitle(), QStringLiteral("宗谱"));
            width = box->width();
            captionWidth = box->fontMetrics().horizontalAdvance(box->windowTitle());
            box->reject();
        });
        ui::WidgetDialogService widgets;
        widgets.messageBox(QStringLiteral("加入照片成功!"), ui::Ok, QString());
        // The window width must exceed the caption's pixel width by at least 140; the measured
        // width is printed on failure.
        QVERIFY2(width >= captionWidth + 140, qPrintable(QString::number(width)));
    }

    // A long message wraps and shows whole, its caption room notwithstanding.
    void longMessageShowsWhole()
    {
        const QString text = QStringLiteral(
            "宗谱“湖南长沙王氏宗谱三槐堂”已在另一个宗谱管理程序中打开。同一宗谱同时只能在一个"
            "程序中打开，请先关闭那个程序，或输入另一个宗谱。");
        int labelHeight = 0;
        int needed = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label);
            labelHeight = label->height();
            // The height the text needs is measured at the label's actual width with word wrap.
            // The 10000-pixel rectangle only gives it unbounded height to wrap into.
            needed = label->fontMetrics()
                         .boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap, text)
                         .height();
            box->reject();
        });
        ui::WidgetDialogService widgets;
        // The explicit title and the warning icon go through the same layout as the short case, so
        // this check covers wrapping rather than caption room.
        widgets.messageBox(text, ui::Ok | ui::IconWarning, QStringLiteral("提示信息"));
        QVERIFY(needed > 0);
        QVERIFY2(labelHeight >= needed,
                 qPrintable(QStringLiteral("%1 < %2").arg(labelHeight).arg(needed)));
    }

    // Under any session locale the program's dates, sizes and Qt's own texts are
    // Chinese, the file dialog's columns included.
    void chineseWhateverTheSession()
    {
        // Every comparison below depends on the translators and default locale installed by
        // useChineseTexts.
        QVERIFY(ui::useChineseTexts());
        QCOMPARE(QLocale().language(), QLocale::Chinese);
        QCOMPARE(QLocale().toString(QDate(2026, 12, 14), QLocale::ShortFormat),
                 QStringLiteral("2026/12/14"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
        QCOMPARE(QCoreApplication::translate("QAbstractFileIconProvider", "Folder",
                                             "All other platforms"),
                 QStringLiteral("文件夹"));
        QCOMPARE(QCoreApplication::translate("QAbstractFileIconProvider", "%1 File")
                     .arg(QStringLiteral("jpg")),
                 QStringLiteral("jpg 文件"));

        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("照片")));
        QFile photo(dir.filePath(QStringLiteral("王德.jpg")));
        QVERIFY(photo.open(QIODevice::WriteOnly));
        // Three bytes are written so the size column can be checked as an exact byte count.
        photo.write("\xff\xd8\xff");
        photo.close();
        const QDateTime modified(QDate(2026, 12, 14), QTime(9, 5));
        // The file is reopened after the bytes are flushed, because setFileTime works on an open
        // file. Setting the time after the last write keeps later writes from changing it.
        QVERIFY(photo.open(QIODevice::ReadWrite));
        QVERIFY(photo.setFileTime(modified, QFileDevice::FileModificationTime));
        photo.close();

        QFileSystemModel files;
        ui::FileColumnsInDefaultLocale columns;
        columns.setSourceModel(&files);
        const QModelIndex root = files.setRootPath(dir.path());
        // QFileSystemModel fills in rows asynchronously, so the comparison retries until both the
        // folder and the file appear.
        QTRY_COMPARE(files.rowCount(root), 2);
        const QModelIndex file =
            columns.mapFromSource(files.index(dir.filePath(QStringLiteral("王德.jpg"))));
        const QModelIndex folder =
            columns.mapFromSource(files.index(dir.filePath(QStringLiteral("照片"))));
        // The proxy's columns are 1 for size, 2 for type and 3 for the modified time. The time
        // comes out in the short Chinese format with hours and minutes.
        QCOMPARE(file.siblingAtColumn(1).data().toString(), QStringLiteral("3 字节"));
        QCOMPARE(file.siblingAtColumn(3).data().toString(), QStringLiteral("2026/12/14 09:05"));
        // A folder shows no size, only its translated type.
        QCOMPARE(folder.siblingAtColumn(1).data().toString(), QString());
        QCOMPARE(folder.siblingAtColumn(2).data().toString(), QStringLiteral("文件夹"));
        QCOMPARE(file.data().toString(), QStringLiteral("王德.jpg"));

        // The program's file dialogs: Qt's own, with these columns and whole dates.
        QFileDialog dialog;
        // prepareFileDialog must force Qt's own dialog, because a native dialog would have no
        // proxy model or tree view to adjust.
        ui::prepareFileDialog(dialog);
        QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
        QVERIFY(dynamic_cast<ui::FileColumnsInDefaultLocale*>(dialog.proxyModel()));
        auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(details);
        // The date column resizes to its contents, so whole dates are shown instead of being
        // elided.
        QCOMPARE(details->header()->sectionResizeMode(3), QHeaderView::ResizeToContents);
    }
};

QTEST_MAIN(TestDialogService)
#include "tst_dialogservice.moc"
