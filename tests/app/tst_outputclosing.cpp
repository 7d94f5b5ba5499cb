// Every output window asked to close while it generates and while it saves,
// in each of the ways a window is closed: it stays open, its output runs to
// its end (saved, shown) with nothing freed under it, and only then it goes.

#include "biographies/BiographyRegistration.h"
#include "biographies/BiographyWindow.h"
#include "charts/ChartRegistration.h"
#include "editor/WindowNames.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/ui/WindowRegistry.h"
#include "sheets/ExcelSession.h"
#include "sheets/OutputSession.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"
#include "store/ProgramState.h"
#include "support/GenealogyFixture.h"
#include "support/TestHome.h"
#include "tables/TableRegistration.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace
{

const std::string kId = "湖南长沙张氏宗谱百忍堂";

enum class Moment { Generating, Saving };
enum class Way { Close, Reject, Escape, DeleteLater };

void askToClose(QDialog* d, Way way)
{
    switch (way) {
    case Way::Close:
        d->close();
        break;
    case Way::Reject:
        d->reject();
        break;
    case Way::Escape:
        QTest::keyClick(d, Qt::Key_Escape);
        break;
    case Way::DeleteLater:
        d->deleteLater();
        break;
    }
}

bool onWindowThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Asks `d` to close at `moment` of its output; `asked` runs right after the
// request, on the window thread.
class CloseAtMoment
{
  public:
    CloseAtMoment(QDialog* d, Moment moment, Way way, std::function<void()> asked)
        : m_dialog(d), m_way(way), m_asked(std::move(asked))
    {
        if (moment == Moment::Generating) {
            auto* bar = d->findChild<QProgressBar*>(QStringLiteral("进度条_导出"));
            QVERIFY(bar);
            // The frame lets pending events in as the bar moves: a close
            // arriving among them, once the sheet is being written, is this call.
            QObject::connect(bar, &QProgressBar::valueChanged, d, [this] {
                if (sheets::activeSheet())
                    askOnce();
            });
            return;
        }
        sheets::testing::setSaveStartHook([this] {
            if (onWindowThread()) {
                askOnce();
                return;
            }
            // The window thread takes in events while the save runs.
            QMetaObject::invokeMethod(
                m_dialog, [this] { askOnce(); }, Qt::QueuedConnection);
            for (int waited = 0; !m_done && waited < 20000; waited += 5)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
    }
    ~CloseAtMoment() { sheets::testing::setSaveStartHook({}); }

    bool asked() const { return m_done; }

  private:
    void askOnce()
    {
        if (m_done || !m_dialog)
            return;
        askToClose(m_dialog, m_way);
        m_asked();
        m_done = true;
    }

    QPointer<QDialog> m_dialog;
    Way m_way;
    std::function<void()> m_asked;
    std::atomic<bool> m_done{false};
};

struct Seen {
    bool openAfterAsking = false;     // still shown right after the request
    bool workbookAfterAsking = false; // the output's workbook still there
    bool openAtPreview = false;
    bool previewed = false;
    bool watchdog = false;
};

// Shows `d`, presses `button` once its loop runs, and runs it until it closes.
int runWindow(QDialog* d, const QString& button, Seen& seen)
{
    d->show();
    QTimer::singleShot(0, d, [d, button] {
        if (auto* pressed = d->findChild<QPushButton*>(button))
            pressed->click();
    });
    QTimer::singleShot(60000, d, [d, &seen] {
        seen.watchdog = true;
        d->QDialog::done(QDialog::Rejected);
    });
    return d->exec();
}

} // namespace

class TestOutputClosing : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

  private Q_SLOTS:
    void init()
    {
        testsupport::useFreshHome(m_home);
        store::programState().textMode = store::Simplified;
        store::programState().genealogyId = kId;
        store::saveStartSettings("湖南长沙", "张氏宗谱", "百忍堂");
        fixture::GenealogyOptions options;
        options.biographyVolumes = 1;
        options.members = 60;
        std::string error;
        QVERIFY2(fixture::buildGenealogy(options, nullptr, &error), error.c_str());
        db::Connection conn;
        QVERIFY(conn.open(store::databasePath(kId).string()));
        db::Recordset rs;
        rs.bind(conn);
        QVERIFY(rs.open("select mz from 卷零一 where fbh<>0 and zfbh>0 order by zfbh, sdh, bh"));
        store::programState().currentVolume = "卷零一";
        store::programState().selectedName = rs.text(0);
        ui::clearWindows();
        charts::registerChartWindows();
        tables::registerTableWindows();
        biographies::registerBiographyWindows();
        sheets::releaseExcelSession();
    }
    void cleanup()
    {
        sheets::testing::setSaveStartHook({});
        sheets::releaseExcelSession();
    }

    void closeWhileWorking_data()
    {
        namespace names = editor::names;
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("moment");
        QTest::addColumn<int>("way");
        const struct {
            const char* row;
            QString window;
            QString button;
        } windows[] = {
            {"hanging-line vertical", names::hangingLineVerticalWindow(),
             QStringLiteral("查询按钮_世系_世系图")},
            {"hanging-line horizontal", names::hangingLineHorizontalWindow(),
             QStringLiteral("查询按钮_世系吊线线图_横")},
            {"melon vine", names::melonVineWindow(),
             QStringLiteral("查询按钮_世系_世系线图横至EXCEL")},
            {"full vertical-line", names::fullVerticalLineWindow(),
             QStringLiteral("查询按钮_世系_竖线全图")},
            {"flourishing branches", names::flourishingBranchesWindow(),
             QStringLiteral("查询按钮_世系_竖线图")},
            {"five-generation vertical", names::fiveGenVerticalWindow(),
             QStringLiteral("查询按钮_世系竖")},
            {"five-generation horizontal", names::fiveGenHorizontalWindow(),
             QStringLiteral("查询按钮_世系_横排")},
            {"modern vertical", names::modernVerticalWindow(),
             QStringLiteral("查询按钮_世系EXCEL")},
            {"modern horizontal", names::modernHorizontalWindow(),
             QStringLiteral("查询按钮_世系现代横")},
            {"biography rows", names::biographyRowsWindow(), QStringLiteral("按钮_传记到EXCEL")},
            {"biography horizontal", names::biographyHorizontalWindow(),
             QStringLiteral("按钮_传记横排")},
            {"biography vertical", names::biographyVerticalWindow(),
             QStringLiteral("按钮_传记到EXCEL")},
        };
        for (const auto& w : windows)
            for (const auto& [moment, momentName] :
                 {std::pair{Moment::Generating, "generating"}, {Moment::Saving, "saving"}})
                QTest::newRow((std::string(w.row) + ", " + momentName).c_str())
                    << w.window << w.button << int(moment) << int(Way::Close);
        // The statistics and the register form show no progress: no event
        // reaches them while they are written, only while they are saved.
        QTest::newRow("statistics, saving")
            << names::statisticsWindow() << QStringLiteral("查询按钮_世系数据统计")
            << int(Moment::Saving) << int(Way::Close);
        QTest::newRow("register form, saving")
            << names::registerSheetWindow() << QStringLiteral("新增人员表打印")
            << int(Moment::Saving) << int(Way::Close);
        // The other ways to close, on the window whose closing freed the workbook.
        for (const auto& [way, wayName] : {std::pair{Way::Reject, "reject"}, {Way::Escape, "Esc"}})
            for (const auto& [moment, momentName] :
                 {std::pair{Moment::Generating, "generating"}, {Moment::Saving, "saving"}})
                QTest::newRow(
                    (std::string("biography horizontal, ") + wayName + ", " + momentName).c_str())
                    << names::biographyHorizontalWindow() << QStringLiteral("按钮_传记横排")
                    << int(moment) << int(way);
    }
    void closeWhileWorking()
    {
        QFETCH(QString, window);
        QFETCH(QString, button);
        QFETCH(int, moment);
        QFETCH(int, way);
        ui::ScriptedDialogService dialogs;
        Seen seen;
        QPointer<QDialog> shown;
        dialogs.onPreview([&](const auto&) {
            seen.previewed = true;
            seen.openAtPreview = shown && shown->isVisible();
        });
        std::unique_ptr<CloseAtMoment> closer;
        int result = -1;
        dialogs.onDialog([&](QDialog* d) {
            shown = d;
            closer = std::make_unique<CloseAtMoment>(d, Moment(moment), Way(way), [&] {
                seen.openAfterAsking = shown && shown->isVisible();
                seen.workbookAfterAsking = sheets::activeSheet() != nullptr;
            });
            result = runWindow(d, button, seen);
            return result;
        });
        QVERIFY(ui::loadWindow(window));
        QVERIFY(!seen.watchdog);
        QVERIFY(closer && closer->asked());
        QVERIFY(seen.openAfterAsking);
        QVERIFY(seen.workbookAfterAsking);
        QVERIFY(seen.previewed);
        QVERIFY(seen.openAtPreview);
        QVERIFY2(dialogs.messages().value(0).startsWith(QStringLiteral("OK!文件已经保存至")),
                 qPrintable(dialogs.messages().join(u'|')));
        QVERIFY(!sheets::activeSheet());
    }

    // A window deleted later while it works goes once its output has ended.
    void deleteLaterWhileWorking_data()
    {
        QTest::addColumn<int>("moment");
        QTest::newRow("generating") << int(Moment::Generating);
        QTest::newRow("saving") << int(Moment::Saving);
    }
    void deleteLaterWhileWorking()
    {
        QFETCH(int, moment);
        ui::ScriptedDialogService dialogs;
        Seen seen;
        QPointer<QDialog> w =
            new biographies::BiographyWindow(biographies::BiographyLayout::Horizontal);
        dialogs.onPreview([&](const auto&) {
            seen.previewed = true;
            seen.openAtPreview = w && w->isVisible();
        });
        {
            CloseAtMoment closer(w, Moment(moment), Way::DeleteLater, [&] {
                seen.openAfterAsking = w && w->isVisible();
                seen.workbookAfterAsking = sheets::activeSheet() != nullptr;
            });
            runWindow(w, QStringLiteral("按钮_传记横排"), seen);
            QVERIFY(closer.asked());
        }
        QVERIFY(!seen.watchdog);
        QVERIFY(seen.openAfterAsking);
        QVERIFY(seen.workbookAfterAsking);
        QVERIFY(seen.openAtPreview);
        QVERIFY(dialogs.messages().value(0).startsWith(QStringLiteral("OK!文件已经保存至")));
        QTRY_VERIFY(!w);
    }
};

QTEST_MAIN(TestOutputClosing)
#include "tst_outputclosing.moc"
