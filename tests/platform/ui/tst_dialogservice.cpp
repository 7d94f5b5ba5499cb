#include "platform/ui/MessageButtons.h"
#include "platform/ui/ScriptedDialogService.h"

#include <QDialog>
#include <QFont>
#include <QtTest>

class TestDialogService : public QObject
{
    Q_OBJECT
  private Q_SLOTS:
    void buttons_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<int>("escape");
        QTest::addColumn<int>("icon");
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

    void scriptedAnswersInOrderAndRecords()
    {
        ui::ScriptedDialogService script;
        script.answer(1);
        script.answer(QStringLiteral("5"));
        QCOMPARE(ui::dialogs().messageBox(QStringLiteral("你确定要退出吗？"), 1 + 32,
                                          QStringLiteral("退出")),
                 1);
        QString value = QStringLiteral("1");
        QVERIFY(ui::dialogs().inputText(QStringLiteral("数量"), QString(), &value));
        QCOMPARE(value, QStringLiteral("5"));
        // Out of answers: a message presses its first button, a file dialog cancels.
        QCOMPARE(ui::dialogs().messageBox(QStringLiteral("完成")), 0);
        QVERIFY(ui::dialogs().openFileName(QStringLiteral("打开"), QString(), QString()).isEmpty());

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
        script.answer(QVariant());
        QString value = QStringLiteral("keep");
        QVERIFY(!ui::dialogs().inputText(QStringLiteral("p"), QString(), &value));
        QCOMPARE(value, QStringLiteral("keep"));
        QFont font;
        QVERIFY(!ui::dialogs().chooseFont(&font));
    }

    void scriptedWindowsAndRestore()
    {
        {
            ui::ScriptedDialogService script;
            QDialog dialog;
            dialog.setWindowTitle(QStringLiteral("窗口"));
            QCOMPARE(ui::dialogs().execDialog(&dialog), int(QDialog::Rejected));
            script.onDialog([](QDialog* d) { return d->windowTitle().size(); });
            QCOMPARE(ui::dialogs().execDialog(&dialog), 2);
            QCOMPARE(&ui::dialogs(), static_cast<ui::DialogService*>(&script));
        }
        QVERIFY(dynamic_cast<ui::ScriptedDialogService*>(&ui::dialogs()) == nullptr);
    }
};

QTEST_MAIN(TestDialogService)
#include "tst_dialogservice.moc"
