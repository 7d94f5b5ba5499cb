/*
 * Tests the start window, the checks on the three typed texts and the program's start-up steps
 * around it. Each test starts from an empty home folder and a fresh program state, set up by
 * init(). A main window factory registered there only counts its calls, so a test can tell whether
 * pressing Enter would have opened the genealogy. Dialogs are answered and recorded by a scripted
 * dialog service. The lock and font tests use real processes, forks, pipes, fifos and links to
 * check how the start behaves when another program, or odd file system entries, stand in its way.
 */
#include "MainWindowTestSupport.h"
#include "editor/ManualWindow.h"
#include "editor/ProgramEntry.h"
#include "editor/ProgramFonts.h"
#include "editor/StartRules.h"
#include "editor/StartWindow.h"
#include "platform/db/Connection.h"
#include "platform/db/Schema.h"
#include "platform/office/FontResolver.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/ui/WindowRegistry.h"
#include "store/Folders.h"
#include "store/GenealogyLock.h"
#include "store/GenealogyStore.h"
#include "store/ProgramState.h"
#include "support/Controls.h"
#include "support/QtStrings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using editor::StartTextsCheck;
using editor::StartWindow;

using testsupport::edit;
using testsupport::q;

namespace
{
// Fills the location, genealogy name and hall boxes, found by their object names, in that order of
// arguments.
void type(QWidget* w, const QString& location, const QString& name, const QString& hall)
{
    edit(w, "编辑框_所在地")->setText(location);
    edit(w, "编辑框_宗谱名称")->setText(name);
    edit(w, "编辑框_堂号")->setText(hall);
}
// Presses the start window's Enter button, so the window checks the texts and then opens the
// genealogy or refuses it.
void clickEnter(QWidget* w)
{
    w->findChild<QPushButton*>(QStringLiteral("进入按钮"))->click();
}
// Chooses a menu item of the start window by mouse, as a user does.
void choose(QWidget* w, const char* menu, const char* item)
{
    // Goes through the test support's menu helper rather than triggering the action, so that the
    // menu's own handling runs as it does for a user.
    mainwindowtest::chooseFromMenu(w->findChild<QMenu*>(QString::fromUtf8(menu)),
                                   w->findChild<QAction*>(QString::fromUtf8(item)));
}

// Ends the test process when what it guards does not finish within a
// minute (a start that hangs on what it reads).
class Watchdog
{
  public:
    // The thread starts at once in the initialiser. The mutex, condition variable and flag are
    // declared before the thread, so they are already built when it first locks. The predicate
    // form of wait_for copes with spurious wakeups and with a destructor that runs before the
    // thread waits.
    explicit Watchdog(const char* what)
        : m_thread([this, what] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_for(lock, std::chrono::seconds(60), [this] { return m_finished; }))
                  qFatal("%s did not finish within a minute", what);
          })
    {
    }
    // Sets the flag under the lock before notifying, so the waiting thread cannot miss it. Joining
    // makes the destructor block until the guard thread has returned, which it does at once once
    // the flag is set.
    ~Watchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_one();
        m_thread.join();
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

// The peak resident memory of this process so far, in megabytes.
long peakMegabytes()
{
    // ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives megabytes. It is a peak, so it
    // never falls, and a later value minus an earlier one shows how far memory grew in between.
    rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

std::string fileContent(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives a path to the account "nobody" (as root) and makes it read-only for
// everybody.
void giveToAnotherAccount(const fs::path& path)
{
    // Only root may change a file's owner; for other accounts the entry stays theirs and is only
    // made read-only.
    if (::geteuid() == 0)
        QCOMPARE(::chown(path.c_str(), 65534, 65534), 0);
    QCOMPARE(::chmod(path.c_str(), 0444), 0);
}
} // namespace

// Registers the result enum with Qt's meta-type system, which QTest::addColumn and QFETCH need for
// a column of that type.
Q_DECLARE_METATYPE(StartTextsCheck)

class TestStartWindow : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    // The program folder named by ZONGPU_PROGRAM_DIR; the manual, fonts and updater tests put
    // their files in it. Unlike the home folder, init() does not empty it.
    QTemporaryDir m_program;
    // Counts how often the registered main window factory was called, that is how many times the
    // start window went on to open a genealogy.
    int m_mainLoads = 0;

  private Q_SLOTS:
    // Runs before every test function. The home folder is emptied and recreated, and the
    // environment points the program's home, program folder and XDG data and config folders at the
    // temporary folders. Program state and the window registry are then reset and the counting
    // factory registered again, so no test sees another's genealogy, config.ini or lock.
    void init()
    {
        fs::remove_all(m_home.path().toStdString());
        fs::create_directories(m_home.path().toStdString());
        qputenv("ZONGPU_HOME", m_home.path().toUtf8());
        qputenv("ZONGPU_PROGRAM_DIR", m_program.path().toUtf8());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("xdg")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        store::resetProgramState();
        ui::clearWindows();
        m_mainLoads = 0;
        ui::registerWindow(StartWindow::mainWindowName(), [this] { ++m_mainLoads; });
    }

    // Rows are fed to both rules() and refusedTextsChangeNothing(). The "eight letters" row shows
    // that eight ASCII letters pass where four Chinese characters are asked for, and six where
    // three are. Slashes, backslashes and control characters make a text unsafe, whatever its
    // length.
    void rules_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("hall");
        QTest::addColumn<StartTextsCheck>("result");
        QTest::newRow("chinese") << QStringLiteral("湖南长沙") << QStringLiteral("张氏宗谱")
                                 << QStringLiteral("百忍堂") << StartTextsCheck::Ok;
        QTest::newRow("eight letters") << QStringLiteral("x") << QStringLiteral("abcdefgh")
                                       << QStringLiteral("abcdef") << StartTextsCheck::Ok;
        QTest::newRow("empty location") << QString() << QStringLiteral("张氏宗谱")
                                        << QStringLiteral("百忍堂") << StartTextsCheck::WrongLength;
        QTest::newRow("three-character name")
            << QStringLiteral("湖南") << QStringLiteral("张宗谱") << QStringLiteral("百忍堂")
            << StartTextsCheck::WrongLength;
        QTest::newRow("long hall") << QStringLiteral("湖南") << QStringLiteral("张氏宗谱")
                                   << QStringLiteral("百忍堂堂") << StartTextsCheck::WrongLength;
        QTest::newRow("slash in location")
            << QStringLiteral("湖南/长沙") << QStringLiteral("张氏宗谱") << QStringLiteral("百忍堂")
            << StartTextsCheck::UnsafeText;
        QTest::newRow("backslash in name")
            << QStringLiteral("湖南") << QStringLiteral("ab\\defgh") << QStringLiteral("百忍堂")
            << StartTextsCheck::UnsafeText;
        QTest::newRow("control in hall")
            << QStringLiteral("湖南") << QStringLiteral("张氏宗谱") << QStringLiteral("百忍\t\t")
            << StartTextsCheck::UnsafeText;
    }
    void rules()
    {
        QFETCH(QString, location);
        QFETCH(QString, name);
        QTest::newRow("folder name too long")
            << QString(79, QChar(0x6E56)) << QStringLiteral("张氏宗谱") << QStringLiteral("百忍堂")
            << StartTextsCheck::TooLong;
        QTest::newRow("255 bytes")
            << QString(77, QChar(0x6E56)) + QStringLiteral("xxx") << QStringLiteral("张氏宗谱")
            << QStringLiteral("百忍堂") << StartTextsCheck::Ok;
        QFETCH(QString, hall);
        QFETCH(StartTextsCheck, result);
        QCOMPARE(
            editor::checkStartTexts(location.toStdString(), name.toStdString(), hall.toStdString()),
            result);
    }

    // Reuses the rules' rows, so each refused text is also tried through the window.
    void refusedTextsChangeNothing_data() { rules_data(); }
    void refusedTextsChangeNothing()
    {
        QFETCH(QString, location);
        QFETCH(QString, name);
        QFETCH(QString, hall);
        QFETCH(StartTextsCheck, result);
        // Accepted rows would open the genealogy and write config.ini, which the checks below
        // forbid.
        if (result == StartTextsCheck::Ok)
            QSKIP("accepted texts are covered below");
        ui::ScriptedDialogService script;
        StartWindow w;
        type(&w, location, name, hall);
        clickEnter(&w);
        // A refused text shows one message, never opens the main window and writes no config.ini.
        // Only the wrong-length case has its whole wording pinned.
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown().at(0).title, QStringLiteral("提示信息"));
        QCOMPARE(script.shown().at(0).flags, 64);
        QVERIFY(script.shown().at(0).text.startsWith(
            QStringLiteral("请检查所在地、宗谱名称及堂号的输入是否正确！\r\n")));
        if (result == StartTextsCheck::WrongLength)
            QCOMPARE(script.shown().at(0).text,
                     QStringLiteral("请检查所在地、宗谱名称及堂号的输入是否正确！\r\n"
                                    "所在地不能为空，宗谱名称为四个汉字，堂号为三个汉字。"));
        QCOMPARE(m_mainLoads, 0);
        QVERIFY(!fs::exists(store::configPath()));
    }

    void firstStartWithoutConfig()
    {
        ui::ScriptedDialogService script;
        StartWindow w;
        QVERIFY(edit(&w, "编辑框_所在地")->text().isEmpty());
        QVERIFY(edit(&w, "编辑框_宗谱名称")->text().isEmpty());
        // Without config.ini the text mode is 3 and the genealogy id empty. The empty id still
        // gets a photo folder and a database, inside the data folder itself.
        QCOMPARE(store::programState().textMode, 3);
        QVERIFY(store::programState().genealogyId.empty());
        // The data folder itself serves as the folder of the empty id.
        QVERIFY(fs::is_directory(store::dataFolder() / "xp"));
        QVERIFY(fs::is_regular_file(store::dataFolder() / "test.db"));
        QVERIFY(script.shown().isEmpty());
    }

    void boxesFilledFromConfig()
    {
        // Writes config.ini first; the window then fills its boxes from it and makes the joined
        // id, location then name then hall, the current genealogy, creating its database.
        QVERIFY(store::saveStartSettings("湖南长沙", "张氏宗谱", "百忍堂"));
        StartWindow w;
        QCOMPARE(edit(&w, "编辑框_所在地")->text(), QStringLiteral("湖南长沙"));
        QCOMPARE(edit(&w, "编辑框_宗谱名称")->text(), QStringLiteral("张氏宗谱"));
        QCOMPARE(edit(&w, "编辑框_堂号")->text(), QStringLiteral("百忍堂"));
        QCOMPARE(q(store::programState().genealogyId), QStringLiteral("湖南长沙张氏宗谱百忍堂"));
        QVERIFY(fs::is_regular_file(store::databasePath("湖南长沙张氏宗谱百忍堂")));
    }

    // A config.ini naming a folder the file system refuses: the window opens
    // with the boxes filled and says so.
    void impossibleFolderInConfigStartsNormally()
    {
        // Thirty ASCII letters and ninety three-byte Chinese characters give a location of 300
        // UTF-8 bytes, so the folder named by the id is too long for the file system.
        const std::string longLocation =
            std::string(30, 'x') + QString(90, QChar(0x6E56)).toStdString();
        fs::create_directories(m_home.path().toStdString());
        // The config.ini keys as the start reads them: test holds the whole id, test1 the name and
        // test2 the hall.
        std::ofstream(store::configPath())
            << "[config]\ntest=" << longLocation << "张氏宗谱百忍堂\n"
            << "test1=张氏宗谱\ntest2=百忍堂\n";
        ui::ScriptedDialogService script;
        StartWindow w;
        QCOMPARE(edit(&w, "编辑框_所在地")->text(), q(longLocation));
        QCOMPARE(edit(&w, "编辑框_宗谱名称")->text(), QStringLiteral("张氏宗谱"));
        QCOMPARE(edit(&w, "编辑框_堂号")->text(), QStringLiteral("百忍堂"));
        QCOMPARE(script.shown().size(), 1);
        QVERIFY2(script.shown().at(0).text.startsWith(QStringLiteral("宗谱无法使用：")),
                 qPrintable(script.shown().at(0).text));
        // Entering a shorter location works from there.
        type(&w, QStringLiteral("湖南"), QStringLiteral("张氏宗谱"), QStringLiteral("百忍堂"));
        clickEnter(&w);
        QCOMPARE(m_mainLoads, 1);
    }

    // Blanks around the texts never reach the folder or config.ini.
    void blanksAroundTextsAreTrimmed()
    {
        // A heap window, since a successful Enter closes the window and deletes it.
        ui::ScriptedDialogService script;
        StartWindow* w = new StartWindow;
        // Leading and trailing blanks include an ideographic space and a tab, so the trimming has
        // to go beyond ASCII spaces.
        type(w, QStringLiteral(" 湖南长沙\u3000"), QStringLiteral("张氏宗谱 "),
             QStringLiteral("\t百忍堂"));
        clickEnter(w);
        QCOMPARE(m_mainLoads, 1);
        QVERIFY(script.shown().isEmpty());
        QCOMPARE(q(store::programState().genealogyId), QStringLiteral("湖南长沙张氏宗谱百忍堂"));
        QCOMPARE(q(store::readStartSettings().genealogyId),
                 QStringLiteral("湖南长沙张氏宗谱百忍堂"));
        QVERIFY(fs::is_regular_file(store::databasePath("湖南长沙张氏宗谱百忍堂")));
        // The untrimmed texts must not have made a folder of their own.
        QVERIFY(!fs::exists(store::dataFolder() / " 湖南长沙\u3000张氏宗谱 \t百忍堂"));
        // A new window reads the trimmed location back from config.ini.
        StartWindow again;
        QCOMPARE(edit(&again, "编辑框_所在地")->text(), QStringLiteral("湖南长沙"));
    }

    void locationCutByFourteenBytes_data()
    {
        QTest::addColumn<QString>("test");
        QTest::addColumn<QString>("location");
        // The location is what is left of the id once the name and hall are cut from its end. In
        // the ASCII row 19 letters become 5, and an id of 14 or fewer letters leaves no location.
        QTest::newRow("chinese") << QStringLiteral("湖南长沙张氏宗谱百忍堂")
                                 << QStringLiteral("湖南长沙");
        QTest::newRow("ascii") << QStringLiteral("Hunanabcdefghijklmn") << QStringLiteral("Hunan");
        QTest::newRow("short") << QStringLiteral("张氏宗谱") << QString();
        QTest::newRow("exactly 14") << QStringLiteral("张氏宗谱百忍堂") << QString();
    }
    void locationCutByFourteenBytes()
    {
        QFETCH(QString, test);
        QFETCH(QString, location);
        QCOMPARE(q(editor::locationFromGenealogyId(test.toStdString())), location);
    }

    void enterOpensMainAndSaves()
    {
        ui::ScriptedDialogService script;
        QPointer<StartWindow> w = new StartWindow;
        w->show();
        type(w, QStringLiteral("湖南长沙"), QStringLiteral("张氏宗谱"), QStringLiteral("百忍堂"));
        clickEnter(w);
        QCOMPARE(m_mainLoads, 1);
        // The check polls, processing events, until the QPointer turns null, because the window is
        // deleted only after the click has returned.
        QTRY_VERIFY(w.isNull()); // closed and deleted
        QVERIFY(script.shown().isEmpty());
        const store::StartSettings s = store::readStartSettings();
        QCOMPARE(q(s.genealogyId), QStringLiteral("湖南长沙张氏宗谱百忍堂"));
        QCOMPARE(q(store::programState().genealogyId), QStringLiteral("湖南长沙张氏宗谱百忍堂"));
        QVERIFY(fs::is_regular_file(store::databasePath("湖南长沙张氏宗谱百忍堂")));
    }

    // A genealogy open in another program is refused, in words naming it;
    // the other genealogies open, and so does this one once the other
    // program has ended.
    void genealogyOpenElsewhereIsRefused()
    {
        // Both the test and the forked child use this id, so both reach the same lock.
        const std::string id = "湖南长沙张氏宗谱百忍堂";
        QVERIFY(store::saveStartSettings("湖南长沙", "张氏宗谱", "百忍堂"));
        QVERIFY(store::createGenealogyDatabase(id));
        int locked[2], release[2];
        QCOMPARE(::pipe(locked), 0);
        QCOMPARE(::pipe(release), 0);
        // The child stands in for a second running program. It takes the lock, reports 'y' or 'n'
        // through one pipe and holds the lock until a byte comes through the other pipe. It leaves
        // with _exit, so the test framework's exit code and destructors do not run in the child.
        const pid_t other = ::fork();
        if (other == 0) { // the other program: holds the genealogy until told
            char byte = store::lockGenealogy(id) ? 'y' : 'n';
            [[maybe_unused]] auto w = ::write(locked[1], &byte, 1);
            [[maybe_unused]] auto r = ::read(release[0], &byte, 1);
            ::_exit(0);
        }
        char answer = 0;
        // Waiting for the child's answer ensures the lock is held before the window is made;
        // otherwise the window could take it first.
        QCOMPARE(::read(locked[0], &answer, 1), 1);
        QCOMPARE(answer, 'y');

        ui::ScriptedDialogService script;
        StartWindow* w = new StartWindow;
        const QString refusal =
            QStringLiteral("宗谱“湖南长沙张氏宗谱百忍堂”已在另一个宗谱管理程序中打开。");
        // The refusal shows already when the window is made from config.ini, and again on Enter
        // with the same texts.
        QCOMPARE(script.shown().size(), 1);
        QVERIFY2(script.shown().at(0).text.startsWith(refusal),
                 qPrintable(script.shown().at(0).text));
        clickEnter(w);
        QCOMPARE(m_mainLoads, 0);
        QCOMPARE(script.shown().size(), 2);
        QVERIFY(script.shown().at(1).text.startsWith(refusal));

        // A different genealogy has its own lock, so it opens while the first is still held.
        type(w, QStringLiteral("甘肃"), QStringLiteral("李氏宗谱"), QStringLiteral("陇西堂"));
        clickEnter(w);
        QCOMPARE(m_mainLoads, 1);

        // Releases the child and reaps it. After waitpid the child has ended and its lock is gone,
        // so the third window can open the first genealogy with no new message.
        QCOMPARE(::write(release[1], "x", 1), 1);
        int status = 0;
        QCOMPARE(::waitpid(other, &status, 0), other);
        for (int fd : {locked[0], locked[1], release[0], release[1]})
            ::close(fd);
        StartWindow* again = new StartWindow;
        type(again, QStringLiteral("湖南长沙"), QStringLiteral("张氏宗谱"),
             QStringLiteral("百忍堂"));
        clickEnter(again);
        QCOMPARE(m_mainLoads, 2);
        QCOMPARE(script.shown().size(), 2);
    }

    // Whatever lies at the name of a pending record or of the genealogy's
    // lock, the start finishes at once with normal memory and never reads,
    // writes or follows what it finds there. What is at a record's name and
    // no record is set aside, with a message, and the genealogy opens; a
    // lock that cannot be taken refuses the genealogy, with a message.
    void hostileEntriesAtRecordAndLockNames_data()
    {
        // name is the entry's file name in the genealogy folder. what selects the kind of entry
        // the test puts there. message is the text looked for in the single message, with %1
        // standing for the entry's path. opens tells whether Enter then opens the genealogy.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message"); // contained in the one message; empty: none
        QTest::addColumn<bool>("opens");
        const QString setAside = QStringLiteral("，已改名为“已搁置");
        // The same seven kinds of entry are tried at both record names. Each row is named after
        // the record and the kind of entry.
        for (const char* record : {".rename-Hx9kQ2", ".removals-Hx9kQ2"}) {
            const auto row = [record](const char* what) -> QTestData& {
                return QTest::newRow((std::string(record) + " " + what).c_str())
                       << QString::fromUtf8(record) << QString::fromUtf8(what);
            };
            row("folder") << QStringLiteral("”是一个文件夹") + setAside << true;
            row("fifo") << QStringLiteral("”不是普通文件") + setAside << true;
            row("link to /dev/zero") << QStringLiteral("”是一个符号链接") + setAside << true;
            row("dangling link") << QStringLiteral("”是一个符号链接") + setAside << true;
            row("link to a record outside") << QStringLiteral("”是一个符号链接") + setAside << true;
            // The 300 MB record is refused by its size in kilobytes, as not a record this program
            // wrote, and set aside.
            row("300 MB file") << QStringLiteral("KB，不是本程序写下的记录") + setAside << true;
            // A regular record that this account can read is a record: this
            // one is cut short, and goes.
            row("read-only file of another account") << QString() << true;
        }
        // At the lock's name the folder, fifo and links are refused with the lock's path in the
        // message, and the genealogy does not open.
        const QString lock = QStringLiteral("”无法加锁：锁文件 ");
        const auto row = [](const char* what) -> QTestData& {
            return QTest::newRow((std::string(".zongpu.lock ") + what).c_str())
                   << QStringLiteral(".zongpu.lock") << QString::fromUtf8(what);
        };
        row("folder") << lock + QStringLiteral("%1 是一个文件夹") << false;
        row("fifo") << lock + QStringLiteral("%1 不是普通文件") << false;
        row("link to /dev/zero") << lock + QStringLiteral("%1 是一个符号链接") << false;
        row("dangling link") << lock + QStringLiteral("%1 是一个符号链接") << false;
        row("link to a file outside") << lock + QStringLiteral("%1 是一个符号链接") << false;
        // A regular file locks whatever its size or owner; it is never written.
        row("300 MB file") << QString() << true;
        row("read-only file of another account") << QString() << true;
    }

    void hostileEntriesAtRecordAndLockNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, what);
        QFETCH(QString, message);
        QFETCH(bool, opens);
        const std::string id = "湖南长沙张氏宗谱百忍堂";
        QVERIFY(store::saveStartSettings("湖南长沙", "张氏宗谱", "百忍堂"));
        QVERIFY(store::createGenealogyDatabase(id));
        const fs::path folder = store::genealogyFolder(id);
        const fs::path entry = folder / name.toStdString();
        // The lock messages name the entry's full path, which is only known here.
        if (message.contains(u"%1"))
            message = message.arg(q(entry.string()));
        {
            // Gives the database a volume table, so a removal record has a volume it could act on.
            // The scope closes the connection before the start opens the database.
            db::Connection conn;
            QVERIFY(conn.open(store::databasePath(id).string()));
            QVERIFY(conn.execute(db::volumeTableCreateSql("卷零一")));
        }
        // A photo of a row that does not exist, named by a complete removal
        // record outside the folder: only following a link reaches it.
        const fs::path photo = folder / "xp" / "卷零一3正林.jpg";
        std::ofstream(photo) << "PHOTO";
        const fs::path outside = fs::path(m_home.path().toStdString()) / "outside";
        std::ofstream(outside) << (name.startsWith(QStringLiteral(".removals-"))
                                       ? "卷零一\n3\t正林\txp/卷零一3正林.jpg\nend\n"
                                       : "my own notes");
        const std::string outsideBefore = fileContent(outside);
        if (what == u"folder") {
            fs::create_directories(entry / "inside");
        } else if (what == u"fifo") {
            QCOMPARE(::mkfifo(entry.c_str(), 0600), 0);
        } else if (what == u"link to /dev/zero") {
            fs::create_symlink("/dev/zero", entry);
        } else if (what == u"dangling link") {
            fs::create_symlink(folder / "nowhere", entry);
        } else if (what.startsWith(u"link to a")) {
            fs::create_symlink(outside, entry);
        } else if (what == u"300 MB file") {
            std::ofstream(entry) << "x";
            // 300u << 20 is 314,572,800 bytes. The file is sparse, so reading it whole would raise
            // memory by about 300 MB, well past the 100 MB allowed below.
            fs::resize_file(entry, 300u << 20); // sparse: no disk used
        } else {
            // A record cut short, with no "end" line, which the start reads as a record and then
            // removes.
            std::ofstream(entry) << "卷零一\t3\t正林\t正森\n"; // cut short
            giveToAnotherAccount(entry);
        }
        // Kept to check that a set-aside entry keeps its type and that a lock entry stays as it
        // was, size included.
        const auto before = fs::symlink_status(entry).type();
        const std::uintmax_t sizeBefore =
            before == fs::file_type::regular ? fs::file_size(entry) : 0;

        ui::ScriptedDialogService script;
        const long peakBefore = peakMegabytes();
        StartWindow* w = nullptr;
        {
            // Only the window's construction is guarded: a fifo or /dev/zero read there would
            // block or run on, and the watchdog then ends the process after a minute.
            const Watchdog watchdog("The start");
            w = new StartWindow;
        }
        // The peak is read before and after the start, so growth over 100 MB shows that something
        // at the entry was read whole.
        QVERIFY2(peakMegabytes() - peakBefore < 100,
                 qPrintable(QStringLiteral("%1 MB more").arg(peakMegabytes() - peakBefore)));
        if (message.isEmpty()) {
            QVERIFY2(script.messages().isEmpty(), qPrintable(script.messages().join(u'|')));
        } else {
            QCOMPARE(script.messages().size(), 1);
            QVERIFY2(script.messages().at(0).contains(message),
                     qPrintable(script.messages().at(0)));
        }
        // Nothing that a link points to was made, written or acted on.
        QVERIFY(!fs::exists(folder / "nowhere"));
        QCOMPARE(fileContent(outside), outsideBefore);
        QCOMPARE(q(fileContent(photo)), QStringLiteral("PHOTO"));
        // The lock's entry is never replaced, removed or written, not even when it is a regular
        // file of another size.
        if (name == u".zongpu.lock") {
            QCOMPARE(fs::symlink_status(entry).type(), before);
            if (before == fs::file_type::regular)
                QCOMPARE(fs::file_size(entry), sizeBefore);
        } else {
            // Set aside under another name, as it was, or read as a record and gone.
            QVERIFY(!fs::exists(fs::symlink_status(entry)));
            if (!message.isEmpty())
                QCOMPARE(fs::symlink_status(folder / ("已搁置" + name.toStdString())).type(),
                         before);
        }

        // The messages from the start are cleared, so the counts below only hold what Enter shows.
        script.clear();
        type(w, QStringLiteral("湖南长沙"), QStringLiteral("张氏宗谱"), QStringLiteral("百忍堂"));
        clickEnter(w);
        QCOMPARE(m_mainLoads, opens ? 1 : 0);
        QCOMPARE(script.messages().size(), opens ? 0 : 1);
        if (!opens)
            QVERIFY(script.messages().at(0).contains(message));
        // A genealogy that opened closed its window; a refused one leaves the window open, so it
        // is deleted here.
        if (!opens)
            delete w;
    }

    // Another account's lock file, which this account may read but not
    // write, still locks: the genealogy is refused while the other holds
    // it, and opens once it is free.
    void anotherAccountsLockFileLocks()
    {
        const std::string id = "湖南长沙张氏宗谱百忍堂";
        QVERIFY(store::createGenealogyDatabase(id));
        // The test process takes the lock first, which creates the lock file.
        QVERIFY(store::lockGenealogy(id));
        const fs::path lock = store::genealogyFolder(id) / ".zongpu.lock";
        // Made readable by all. As root the child becomes uid 65534 and gets read access only
        // through these bits; for other accounts the file is made read-only for its owner too, so
        // the child, under the same account, cannot write it either.
        QCOMPARE(::chmod(lock.c_str(), 0644), 0);
        if (::geteuid() != 0)
            QCOMPARE(::chmod(lock.c_str(), 0444), 0);
        // The other account passes through the folders to its lock.
        for (fs::path p = store::genealogyFolder(id);
             p != fs::path(m_home.path().toStdString()).parent_path(); p = p.parent_path())
            QCOMPARE(::chmod(p.c_str(), 0755), 0);
        // results carries the child's answers to the test, and go tells the child when to try
        // again.
        int results[2], go[2];
        QCOMPARE(::pipe(results), 0);
        QCOMPARE(::pipe(go), 0);
        const pid_t other = ::fork();
        if (other == 0) {
            // The other account: drops its copy of this program's descriptor,
            // tries, waits, tries again.
            store::unlockGenealogy();
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(1);
            std::string why;
            // One status byte, up to 511 bytes of the reason and a terminating zero; the fixed
            // 513-byte write lets the test read exactly that much in one go.
            char message[513] = {};
            message[0] = store::lockGenealogy(id, &why) ? 'y' : 'n';
            why.copy(message + 1, 511);
            [[maybe_unused]] auto w1 = ::write(results[1], message, sizeof message);
            char byte = 0;
            [[maybe_unused]] auto r = ::read(go[0], &byte, 1);
            byte = store::lockGenealogy(id) ? 'y' : 'n';
            [[maybe_unused]] auto w3 = ::write(results[1], &byte, 1);
            ::_exit(0);
        }
        char message[514] = {};
        // The first attempt must fail with the message about another program having it open. The
        // reason is read up to its terminating zero.
        QCOMPARE(::read(results[0], message, 513), 513);
        QCOMPARE(message[0], 'n');
        QVERIFY2(
            q(std::string(message + 1)).contains(QStringLiteral("已在另一个宗谱管理程序中打开")),
            message + 1);
        char answer = 0;
        // Frees the lock before signalling, so the child's second attempt finds it free.
        store::unlockGenealogy();
        QCOMPARE(::write(go[1], "x", 1), 1);
        QCOMPARE(::read(results[0], &answer, 1), 1);
        QCOMPARE(answer, 'y');
        int status = 0;
        QCOMPARE(::waitpid(other, &status, 0), other);
        for (int fd : {results[0], results[1], go[0], go[1]})
            ::close(fd);
        // Taking the lock, by either account, never wrote into the lock file.
        QCOMPARE(fs::file_size(lock), std::uintmax_t(0));
    }

    void changingGenealogyKeepsTheOldFolder()
    {
        QVERIFY(store::saveStartSettings("湖南长沙", "张氏宗谱", "百忍堂"));
        QVERIFY(store::createGenealogyDatabase("湖南长沙张氏宗谱百忍堂"));
        // A photo in the old genealogy's folder, to show that the switch leaves old files in
        // place.
        std::ofstream(store::genealogyFolder("湖南长沙张氏宗谱百忍堂") / "xp" / "卷零一1张三.jpg")
            << "x";
        StartWindow* w = new StartWindow;
        type(w, QStringLiteral("甘肃"), QStringLiteral("李氏宗谱"), QStringLiteral("陇西堂"));
        clickEnter(w);
        QCOMPARE(m_mainLoads, 1);
        // Both databases are there afterwards, and config.ini now names the new genealogy.
        QVERIFY(fs::is_regular_file(store::databasePath("甘肃李氏宗谱陇西堂")));
        QVERIFY(fs::is_regular_file(store::databasePath("湖南长沙张氏宗谱百忍堂")));
        QVERIFY(fs::is_regular_file(store::genealogyFolder("湖南长沙张氏宗谱百忍堂") / "xp" /
                                    "卷零一1张三.jpg"));
        QCOMPARE(q(store::readStartSettings().genealogyId), QStringLiteral("甘肃李氏宗谱陇西堂"));
    }

    void traditionalChoiceGivesTextMode4()
    {
        StartWindow* w = new StartWindow;
        auto* combo = w->findChild<QComboBox*>(QStringLiteral("组合框转换"));
        QCOMPARE(combo->currentIndex(), 0);
        // setCurrentIndex alone does not emit activated, which a user's choice would, so the
        // signal is sent by hand. The traditional choice sets text mode 4, and opening the
        // genealogy keeps it.
        combo->setCurrentIndex(1);
        Q_EMIT combo->activated(1);
        QCOMPARE(store::programState().textMode, 4);
        type(w, QStringLiteral("湖南"), QStringLiteral("张氏宗谱"), QStringLiteral("百忍堂"));
        clickEnter(w);
        QCOMPARE(m_mainLoads, 1);
        QCOMPARE(store::programState().textMode, 4);
    }

    void exitMenuAsksFirst()
    {
        ui::ScriptedDialogService script;
        QPointer<StartWindow> w = new StartWindow;
        w->show();
        // The answer is queued before the menu is chosen: index 1 cancels and the window stays;
        // index 0 confirms and the window closes and is deleted. Flags 33 is pinned as the
        // dialog's flag value.
        script.answer(1); // 取消
        choose(w, "菜单_系统", "退出");
        QVERIFY(w->isVisible());
        QCOMPARE(script.shown().at(0).text, QStringLiteral("你确定要退出吗？"));
        QCOMPARE(script.shown().at(0).title, QStringLiteral("退出"));
        QCOMPARE(script.shown().at(0).flags, 33);
        script.answer(0); // 确定
        choose(w, "菜单_系统", "退出");
        QTRY_VERIFY(w.isNull());
    }

    void enterKeysMoveTheFocus()
    {
        StartWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Key clicks only move the focus in an active, exposed window, so the test waits for both
        // before pressing Return.
        w.activateWindow();
        edit(&w, "编辑框_所在地")->setFocus();
        QTest::keyClick(edit(&w, "编辑框_所在地"), Qt::Key_Return);
        QTRY_VERIFY(edit(&w, "编辑框_宗谱名称")->hasFocus());
        QTest::keyClick(edit(&w, "编辑框_宗谱名称"), Qt::Key_Return);
        QTRY_VERIFY(edit(&w, "编辑框_堂号")->hasFocus());
    }

    void manualWindow()
    {
        // The manual is looked for as index.html under the whitebook folder of the program folder.
        const fs::path book = fs::path(m_program.path().toStdString()) / "whitebook";
        fs::create_directories(book);
        std::ofstream(book / "index.html") << "<html><body>manual</body></html>";
        ui::ScriptedDialogService script;
        StartWindow w;
        // Opening the manual goes through the dialog service as a dialog with the manual's title,
        // so the script records it and no real window appears.
        w.openManual();
        QCOMPARE(script.shown().at(0).kind, QStringLiteral("dialog"));
        QCOMPARE(script.shown().at(0).text, QStringLiteral("岚禾舟宗谱管理系统使用说明"));

        editor::ManualWindow manual;
        QCOMPARE(manual.size(), QSize(800, 600));
        QCOMPARE(manual.browser()->objectName(), QStringLiteral("超文本浏览框1"));
        // The browser sits 4 pixels from the top left and is 16 pixels narrower and 40 taller-less
        // than the window: 800 x 600 gives 784 x 560. The resize keeps those margins, and 600 x
        // 400 gives 584 x 360.
        QCOMPARE(manual.browser()->geometry(), QRect(4, 4, 784, 560));
        QVERIFY(manual.browser()->toPlainText().contains(QStringLiteral("manual")));
        manual.show();
        manual.resize(600, 400);
        QTRY_COMPARE(manual.browser()->size(), QSize(584, 360));
    }

    void fontsCopiedOnlyWhenMissing()
    {
        const fs::path fonts = fs::path(m_program.path().toStdString()) / "fonts";
        const fs::path user = fs::path(m_home.path().toStdString()) / "userfonts";
        fs::create_directories(fonts);
        fs::create_directories(user);
        std::ofstream(fonts / "a.ttf") << "new";
        std::ofstream(fonts / "b.TTF") << "new";
        std::ofstream(fonts / "c.otf") << "new";
        std::ofstream(user / "a.ttf") << "old";
        // Only b.TTF is copied, so the count is 1. a.ttf already exists in the user's folder and
        // keeps its old content, and c.otf is no TrueType file. The extension is matched without
        // regard to case.
        QCOMPARE(editor::installProgramFonts(fonts, user), 1);
        std::ifstream in(user / "a.ttf");
        std::string content;
        in >> content;
        QCOMPARE(q(content), QStringLiteral("old"));
        QVERIFY(fs::exists(user / "b.TTF"));
        QVERIFY(!fs::exists(user / "c.otf"));
        // A source folder that does not exist copies nothing and gives 0.
        QCOMPARE(editor::installProgramFonts(fonts / "missing", user), 0);
    }

    void fontSubstitutesWrittenForFontconfig()
    {
        const fs::path folder = fs::path(m_home.path().toStdString()) / "conf.d";
        const fs::path file = folder / editor::kFontSubstitutesFile;
        auto content = [&file] {
            std::ifstream in(file, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        QVERIFY(editor::installFontSubstitutes(folder));
        QCOMPARE(q(content()), office::fontconfigSubstitutes());
        std::ofstream(file) << "old";
        // An existing rules file is written over with the current substitutes.
        QVERIFY(editor::installFontSubstitutes(folder));
        QCOMPARE(q(content()), office::fontconfigSubstitutes());
        std::ofstream(folder / "blocked") << "";
        // A regular file where the folder should be makes the install fail.
        QVERIFY(!editor::installFontSubstitutes(folder / "blocked"));
    }

    // Whatever lies at the rules' name or at an old temporary's name, the
    // start goes on, reads nothing unbounded and writes through no link.
    void hostileFontRulePathsStart_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("rulesWritten");
        QTest::newRow("folder") << QStringLiteral("folder") << false;
        QTest::newRow("fifo") << QStringLiteral("fifo") << true;
        QTest::newRow("link to /dev/zero") << QStringLiteral("zero") << true;
        QTest::newRow("link at the temporary's name") << QStringLiteral("part") << true;
        QTest::newRow("link at the name to a file") << QStringLiteral("link") << true;
    }

    void hostileFontRulePathsStart()
    {
        QFETCH(QString, what);
        QFETCH(bool, rulesWritten);
        // The XDG config folder that init() set, so the start window's own writing of the font
        // rules lands here.
        const fs::path folder = fs::path(m_home.filePath(QStringLiteral("config")).toStdString()) /
                                "fontconfig" / "conf.d";
        const fs::path rules = folder / editor::kFontSubstitutesFile;
        const fs::path victim = fs::path(m_home.path().toStdString()) / "victim.txt";
        fs::create_directories(folder);
        std::ofstream(victim) << "my own notes";
        // "part" puts a link at the rules' temporary name, and "link" puts one at the rules' own
        // name. Both point to the victim file, which must keep its content. Only a folder at the
        // rules' name stops the rules from being written; every other entry is replaced by a
        // regular file with the substitutes.
        if (what == u"folder")
            fs::create_directories(rules / "inside");
        else if (what == u"fifo")
            QCOMPARE(::mkfifo(rules.c_str(), 0600), 0);
        else if (what == u"zero")
            fs::create_symlink("/dev/zero", rules);
        else if (what == u"part")
            fs::create_symlink(victim, rules.string() + ".part");
        else
            fs::create_symlink(victim, rules);

        ui::ScriptedDialogService script;
        QPointer<StartWindow> w = new StartWindow;
        w->show();
        QVERIFY(w->isVisible());
        auto content = [](const fs::path& file) {
            std::ifstream in(file, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        QCOMPARE(q(content(victim)), QStringLiteral("my own notes"));
        if (rulesWritten) {
            QVERIFY(fs::is_regular_file(fs::symlink_status(rules)));
            QCOMPARE(q(content(rules)), office::fontconfigSubstitutes());
        } else {
            QVERIFY(fs::is_directory(rules / "inside"));
        }
        // No temporary is left beside.
        int files = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            files += entry.path().filename().string().front() == '.';
        QCOMPARE(files, 0);
        // The window is shown and stays open, so the test deletes it; the QPointer is null
        // afterwards.
        delete w;
    }

    // The same paths for the program itself: Qt reads fontconfig's files,
    // this one among them, before any window exists. The start window's
    // creation makes the database of the data folder (no config.ini): the
    // program got that far.
    void programStartsWhateverLiesAtTheFontRules_data() { hostileFontRulePathsStart_data(); }

    void programStartsWhateverLiesAtTheFontRules()
    {
        QFETCH(QString, what);
        const QString config = m_home.filePath(QStringLiteral("config"));
        const fs::path folder = fs::path(config.toStdString()) / "fontconfig" / "conf.d";
        const fs::path rules = folder / editor::kFontSubstitutesFile;
        const fs::path victim = fs::path(m_home.path().toStdString()) / "victim.txt";
        fs::create_directories(folder);
        std::ofstream(victim) << "my own notes";
        if (what == u"folder")
            fs::create_directories(rules / "inside");
        else if (what == u"fifo")
            QCOMPARE(::mkfifo(rules.c_str(), 0600), 0);
        else if (what == u"zero")
            fs::create_symlink("/dev/zero", rules);
        else if (what == u"part")
            fs::create_symlink(victim, rules.string() + ".part");
        else
            fs::create_symlink(victim, rules);

        // The real program runs with its home and XDG folders pointed at the temporaries and the
        // offscreen platform, so no display is needed. Leak checks are off because the process is
        // killed, not ended. ZONGPU_PROGRAM is the path of the program's executable.
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZONGPU_HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("xdg")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(ZONGPU_PROGRAM), {});
        QVERIFY(program.waitForStarted());
        const fs::path database = store::dataFolder() / "test.db";
        // Waits up to a minute for the data folder's database to appear, or for the program to
        // end. The state is read before the kill, so a crash or exit before that point shows as
        // not running.
        QTRY_VERIFY_WITH_TIMEOUT(fs::exists(database) || program.state() == QProcess::NotRunning,
                                 60000);
        const bool running = program.state() == QProcess::Running;
        program.kill();
        program.waitForFinished();
        QVERIFY(running);
        QVERIFY(fs::exists(database));
        std::ifstream in(victim);
        QCOMPARE(q(std::string(std::istreambuf_iterator<char>(in), {})),
                 QStringLiteral("my own notes"));
    }

    void updaterStartsDetachedWithoutArguments()
    {
        const fs::path updater = fs::path(m_program.path().toStdString()) / "qorvel3.8";
        const fs::path marker = fs::path(m_home.path().toStdString()) / "updater-ran";
        std::ofstream(updater) << "#!/bin/sh\necho \"$#\" > '" << marker.string() << "'\n";
        fs::permissions(updater, fs::perms::owner_all);
        ui::ScriptedDialogService script;
        QPointer<StartWindow> w = new StartWindow;
        w->show();
        // The menu that chose the command is still at work after it: the
        // window must outlive the command and close afterwards.
        bool keptWhileChosen = false;
        // This handler is connected after the window has made its own, so it runs after the
        // window's handler. It finds the window still alive and visible, which shows that the
        // close comes later.
        connect(w->findChild<QAction*>(QStringLiteral("软件更新")), &QAction::triggered, this,
                [&] { keptWhileChosen = w && w->isVisible(); });
        choose(w, "菜单_系统", "软件更新");
        QVERIFY(keptWhileChosen);
        // The window closes after the command. The updater runs detached, so the marker shows up
        // later and is polled for; "0" means it got no arguments.
        QTRY_VERIFY(w.isNull());
        QTRY_VERIFY(fs::exists(marker) && fs::file_size(marker) > 0);
        std::ifstream in(marker);
        std::string args;
        in >> args;
        QCOMPARE(q(args), QStringLiteral("0"));
        QVERIFY(script.shown().isEmpty());
        fs::remove(updater);
    }

    void missingUpdaterShowsNothing()
    {
        // Without an updater file the window still closes, and no message is shown.
        ui::ScriptedDialogService script;
        QPointer<StartWindow> w = new StartWindow;
        w->show();
        choose(w, "菜单_系统", "软件更新");
        QTRY_VERIFY(w.isNull());
        QVERIFY(script.shown().isEmpty());
    }

    void qtDialogsSpeakChinese()
    {
        // Loads Qt's Chinese translations; the standard dialog buttons and the file dialog's Open
        // must come out translated.
        QVERIFY(editor::loadQtTranslations());
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Open"), QStringLiteral("打开"));
    }

    void missingMainWindowKeepsTheStartWindow()
    {
        // Removes the counting factory that init() registered, so no main window is there to open.
        // The start window then shows one message on Enter.
        ui::clearWindows();
        ui::ScriptedDialogService script;
        StartWindow w;
        type(&w, QStringLiteral("湖南"), QStringLiteral("张氏宗谱"), QStringLiteral("百忍堂"));
        clickEnter(&w);
        QCOMPARE(script.messages().size(), 1);
    }
};

QTEST_MAIN(TestStartWindow)
#include "tst_startwindow.moc"
