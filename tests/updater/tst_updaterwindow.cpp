/*
 * Drives the updater window against a loopback HTTP server and checks both its screen and the
 * folder it updates. init points the updater at a temporary folder, a fresh key pair and a URL
 * through QORVEL_ environment variables. serve starts the server, replaces the URL with the
 * server's one, builds UpdaterGlobals and a window, and shows the window. Success cases check that
 * the served shell script is installed, executable, launched (it creates "started") and recorded
 * as 3.9. Failure cases check the status text's prefix and that folderState is the same before and
 * after. cleanup destroys the window, then the globals, then the folder, and clears every
 * variable.
 */
#include "LoopbackHttpServer.h"
#include "Signing.h"
#include "TestSupport.h"

#include "updater/FailureText.h"
#include "updater/InstalledEdition.h"
#include "updater/UpdaterWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <fstream>

using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(LoopbackServerOptions)

namespace
{

// This is the edition's path on the server. Its signature is served at this path plus ".sig".
const std::string kPath = "/qorvel/qorvelV.3.8.exe";
// Upper bound in milliseconds for each QTRY wait. The slowest success row gets its first answer
// only after 6 s.
constexpr int kWaitMs = 20000;

// A shell script that marks its start beside itself, padded to `size` bytes.
std::string editionScript(std::size_t size)
{
    // Run by the shell, the script creates "started" in its own folder and exits, so the bytes
    // after exit 0 are never read. size must be at least the script's length. For example, 2048000
    // gives a 2048000-byte file.
    std::string script = "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\nexit 0\n";
    return script + noiseBytes(size - script.size());
}

void writeFile(const QString& path, const std::string& content)
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << content;
}

// Every entry below `folder` with its content, for comparing a folder before and after.
QStringList folderState(const QString& folder)
{
    // Files are recorded as name=first 16 hex digits, which is their first eight bytes, and
    // folders as name/ followed by their entries with the folder's name as prefix. Two states
    // compare equal when the same names exist and each file starts the same.
    QStringList state;
    QDir dir(folder);
    const auto entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : entries) {
        // The lock file is skipped so that a lock file left by a run does not count as a change.
        if (info.fileName() == u"qorvel3.8.lock"_s)
            continue; // the updaters' lock file, empty
        if (info.isDir()) {
            state << info.fileName() + u"/"_s;
            for (const QString& inner : folderState(info.filePath()))
                state << info.fileName() + u"/"_s + inner;
        } else {
            QFile file(info.filePath());
            file.open(QIODevice::ReadOnly);
            state << info.fileName() + u"="_s +
                         QString::fromLatin1(file.readAll().toHex().left(16));
        }
    }
    return state;
}

} // namespace

// Each test function gets a fresh home, key pair, globals and window from init, serve and cleanup.
class UpdaterWindowTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void init();
    void cleanup();
    void showsControls();
    void installsAndStartsVerifiedEdition_data();
    void installsAndStartsVerifiedEdition();
    void failureLeavesFolderUntouched_data();
    void failureLeavesFolderUntouched();
    void showsProgressAndStopsWhenClosed();
    void secondUpdaterIsRefused();

  private:
    // The updater folder, qorvel3.8, lies under the temporary home. It exists only once seedFolder
    // or the updater has made it.
    QString folder() const { return m_home->filePath(u"qorvel3.8"_s); }
    void seedFolder();
    void serve(LoopbackHttpServer& server, const std::string& edition,
               const std::string& signature);
    // Controls are looked up by object name. The result is null when no child of type T has that
    // name.
    template <typename T> T* control(const QString& name) const
    {
        return m_window->findChild<T*>(name);
    }

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<TestKeyPair> m_keys;
    std::unique_ptr<UpdaterGlobals> m_globals;
    std::unique_ptr<UpdaterWindow> m_window;
};

// Runs before each test function. The port 9 URL is what showsControls expects to see, and serve
// replaces it for the other tests.
void UpdaterWindowTest::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_keys = std::make_unique<TestKeyPair>();
    qputenv("QORVEL_DIR", folder().toUtf8());
    qputenv("QORVEL_PUBLIC_KEY", QByteArray::fromStdString(m_keys->publicHex()));
    qputenv("QORVEL_UPDATE_URL", "http://127.0.0.1:9/qorvel/qorvelV.3.8.exe");
}

void UpdaterWindowTest::cleanup()
{
    // The window goes before the globals because it was built from a reference to *m_globals. The
    // home goes last so the folder outlives both.
    m_window.reset();
    m_globals.reset();
    qunsetenv("QORVEL_DIR");
    qunsetenv("QORVEL_PUBLIC_KEY");
    qunsetenv("QORVEL_UPDATE_URL");
    // Only the stall and silent rows set QORVEL_STALL_MS, and it is cleared here so it does not
    // carry into later tests.
    qunsetenv("QORVEL_STALL_MS");
    m_home.reset();
}

void UpdaterWindowTest::seedFolder()
{
    // Each seeded file holds its own name. The set includes the installed edition's name
    // qorvelV.3.8 and two config files whose names differ only in case.
    QVERIFY(QDir().mkpath(folder() + u"/sub"_s));
    for (const QString& name : {u"qorvel3.8"_s, u"config.ini"_s, u"CONFIG.INI"_s, u"qorvelV.3.8"_s,
                                u"notes.txt"_s, u"sub/inner.txt"_s})
        writeFile(folder() + u"/"_s + name, name.toStdString());
}

void UpdaterWindowTest::serve(LoopbackHttpServer& server, const std::string& edition,
                              const std::string& signature)
{
    // An empty string leaves that path unserved, which gives the 404 rows.
    if (!edition.empty())
        server.addFile(kPath, edition);
    if (!signature.empty())
        server.addFile(kPath + ".sig", signature);
    QVERIFY(server.start());
    // The URL is switched to the server's actual port before the window is built.
    qputenv("QORVEL_UPDATE_URL", QByteArray::fromStdString(server.url(kPath)));
    m_globals = std::make_unique<UpdaterGlobals>();
    m_window = std::make_unique<UpdaterWindow>(*m_globals);
    m_window->show();
}

void UpdaterWindowTest::showsControls()
{
    m_globals = std::make_unique<UpdaterGlobals>();
    m_window = std::make_unique<UpdaterWindow>(*m_globals);
    // The title must be whitespace only: trimmed it is empty, untrimmed it is not.
    QVERIFY(m_window->windowTitle().trimmed().isEmpty()); // no caption, not the program's name
    QVERIFY(!m_window->windowTitle().isEmpty());
    QCOMPARE(control<QLineEdit>(u"编辑框_更新地址"_s)->text(),
             u"http://127.0.0.1:9/qorvel/qorvelV.3.8.exe"_s);
    QVERIFY(control<QLabel>(u"标签_说明"_s));
    QVERIFY(control<QProgressBar>(u"多功能条1"_s));
    QVERIFY(control<QLabel>(u"标签_文件大小"_s));
    QVERIFY(control<QLabel>(u"标签_下载速度"_s));
    auto* button = control<QPushButton>(u"按钮_软件更新"_s);
    QVERIFY(button);
    QCOMPARE(button->text(), u"软件更新"_s);
    QCOMPARE(button->isEnabled(), true);
    QStringList captions;
    // Labels with no object name are the fixed captions, compared in findChildren's order.
    for (QLabel* label : m_window->findChildren<QLabel*>()) {
        if (label->objectName().isEmpty())
            captions << label->text();
    }
    QCOMPARE(captions, (QStringList{u"更新地址:"_s, u"文件名称:"_s, u"下载进度:"_s, u"文件大小:"_s,
                                    u"下载速度:"_s}));
}

void UpdaterWindowTest::installsAndStartsVerifiedEdition_data()
{
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<LoopbackServerOptions>("options");
    // ignoreRanges and omitLength make the server skip Range handling or the length header, and
    // the install must still succeed.
    LoopbackServerOptions noRanges;
    noRanges.ignoreRanges = true;
    LoopbackServerOptions noLength;
    noLength.omitLength = true;
    QTest::newRow("folder with older files") << true << LoopbackServerOptions();
    QTest::newRow("missing folder") << false << LoopbackServerOptions();
    QTest::newRow("server ignores ranges") << true << noRanges;
    QTest::newRow("server sends no length") << true << noLength;
    // A slow line: the edition's first answer comes after 6 s, well inside the stall time.
    LoopbackServerOptions lateAnswer;
    lateAnswer.answerDelayMs = 6000;
    lateAnswer.throttledPath = kPath;
    QTest::newRow("answer after 6 s") << true << lateAnswer;
}

void UpdaterWindowTest::installsAndStartsVerifiedEdition()
{
    QFETCH(bool, folderExists);
    QFETCH(LoopbackServerOptions, options);
    if (folderExists)
        seedFolder();
    // 2048000 bytes are shown below as "2048.00KB", that is 2048000 / 1000 with two decimals.
    const std::string edition = editionScript(2048000);
    LoopbackHttpServer server(options);
    serve(server, edition, m_keys->signEdition(edition));
    QTest::mouseClick(control<QPushButton>(u"按钮_软件更新"_s), Qt::LeftButton);

    // The "started" file proves the edition was both installed and launched.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder() + u"/started"_s), kWaitMs);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(control<QLabel>(u"标签_说明"_s)->text(),
             u"文件："_s + QString::fromStdString(server.url(kPath)) + u" 下载完成！"_s);
    // With a known length, the progress bar ends at the full size and the address field shows the
    // installed file. Without a length the size label stays empty.
    if (!options.omitLength) {
        QCOMPARE(control<QLabel>(u"标签_文件大小"_s)->text(), u"2048.00KB"_s);
        QCOMPARE(control<QLineEdit>(u"编辑框_更新地址"_s)->text(), folder() + u"/qorvelV.3.8"_s);
        QCOMPARE(control<QProgressBar>(u"多功能条1"_s)->value(), 2048000);
    } else {
        QVERIFY(control<QLabel>(u"标签_文件大小"_s)->text().isEmpty());
    }
    const QString installed = folder() + u"/qorvelV.3.8"_s;
    QVERIFY(readWholeFile(installed.toStdString()) == edition);
    QVERIFY(QFileInfo(installed).isExecutable());
    QStringList expected{u"qorvel3.8.lock"_s, u"qorvelV.3.8"_s, u"qorvelV.3.8.sig"_s, u"started"_s};
    // After an install into a seeded folder, CONFIG.INI and notes.txt are gone, while config.ini,
    // qorvel3.8 and sub remain.
    if (folderExists)
        expected = QStringList{u"config.ini"_s,  u"qorvel3.8"_s,       u"qorvel3.8.lock"_s,
                               u"qorvelV.3.8"_s, u"qorvelV.3.8.sig"_s, u"started"_s,
                               u"sub"_s};
    QCOMPARE(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                      QDir::Name),
             expected);
    // The installed edition is now 3.9: the same edition is not installed again.
    QVERIFY(readWholeFile((folder() + u"/qorvelV.3.8.sig"_s).toStdString()) ==
            m_keys->signEdition(edition));
    // The PublicKey is built from the pair's bytes in the same way as in the install tests.
    PublicKey key{};
    std::copy(m_keys->publicKey.begin(), m_keys->publicKey.end(), key.begin());
    QCOMPARE(installedVersion(folder().toStdString(), key), std::string("3.9"));
    if (folderExists) {
        QCOMPARE(readWholeFile((folder() + u"/config.ini"_s).toStdString()),
                 std::string("config.ini"));
        QVERIFY(QFile::exists(folder() + u"/sub/inner.txt"_s));
    }
}

// Each row names a fault for the test to set up and the status text the window must start with
// afterwards.
void UpdaterWindowTest::failureLeavesFolderUntouched_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("statusPrefix");
    QTest::newRow("edition missing (404)")
        << u"404"_s << u"下载失败：服务器上没有这个文件（HTTP 404）"_s;
    QTest::newRow("signature missing")
        << u"no signature"_s << u"下载签名失败：服务器上没有这个文件（HTTP 404）"_s;
    QTest::newRow("connection refused") << u"refused"_s << u"下载签名失败：服务器拒绝连接"_s;
    QTest::newRow("server never answers")
        << u"silent"_s << u"下载签名失败：连接超时，服务器 1 秒内没有应答"_s;
    QTest::newRow("server not found") << u"unknown host"_s << u"下载签名失败：找不到服务器"_s;
    QTest::newRow("dropped mid-range") << u"drop"_s << u"下载失败：文件不完整"_s;
    QTest::newRow("short body") << u"short"_s << u"下载失败：文件不完整"_s;
    QTest::newRow("wrong signature") << u"wrong signature"_s << u"签名校验失败"_s;
    QTest::newRow("signature of another file") << u"tampered"_s << u"签名校验失败"_s;
    QTest::newRow("signature of wrong length")
        << u"long signature"_s << u"下载签名失败：签名长度有误"_s;
    QTest::newRow("huge signature file") << u"huge signature"_s << u"下载签名失败：文件过大"_s;
    QTest::newRow("older signed edition")
        << u"older"_s << u"服务器上的版本（3.7）不比已安装的版本（3.8）新"_s;
    QTest::newRow("same signed edition")
        << u"same"_s << u"服务器上的版本（3.8）不比已安装的版本（3.8）新"_s;
    QTest::newRow("older than the installed edition")
        << u"downgrade"_s << u"服务器上的版本（3.9）不比已安装的版本（3.10）新"_s;
    QTest::newRow("stalled transfer")
        << u"stall"_s << u"下载失败：传输停滞，1 秒内收到的数据不足 1 KB"_s;
    QTest::newRow("version changed after signing") << u"relabelled"_s << u"签名校验失败"_s;
}

void UpdaterWindowTest::failureLeavesFolderUntouched()
{
    QFETCH(QString, fault);
    QFETCH(QString, statusPrefix);
    // With no network interface up, an unknown host fails earlier, with the no-network message.
    if (fault == u"unknown host"_s && !anyNetworkUp())
        statusPrefix = u"下载签名失败：没有网络连接"_s;
    seedFolder();
    // The downgrade row has a signed 3.10 installed, so the served 3.9 must compare as older:
    // versions are compared by number, not as text.
    if (fault == u"downgrade"_s) // signed 3.10 installed earlier
        writeFile(folder() + u"/qorvelV.3.8.sig"_s, m_keys->signEdition("qorvelV.3.8", "3.10"));
    // The snapshot is taken after seeding and after any record this test writes, so only changes
    // made by the updater count.
    const QStringList before = folderState(folder());
    const std::string edition = editionScript(2048000);
    std::string signature = m_keys->signEdition(edition);
    LoopbackServerOptions options;
    // At 2 bytes a second, far less than 1 KB arrives in the 1000 ms window set by
    // QORVEL_STALL_MS.
    if (fault == u"stall"_s) { // the edition comes at 2 bytes a second
        options.bytesPerSecond = 2;
        options.throttledPath = kPath;
        qputenv("QORVEL_STALL_MS", "1000");
    }
    if (fault == u"silent"_s) {
        options.silent = true;
        qputenv("QORVEL_STALL_MS", "1000");
    }
    if (fault == u"drop"_s)
        options.dropAfter = 100000;
    if (fault == u"short"_s) {
        options.ignoreRanges = true;
        options.shortBy = 5000;
    }
    if (fault == u"wrong signature"_s)
        signature = TestKeyPair().signEdition(edition);
    if (fault == u"tampered"_s)
        signature = m_keys->signEdition(edition + "x");
    // A signature 4 bytes shorter than kSignatureSize must be refused for its length before it is
    // verified.
    if (fault == u"long signature"_s)
        signature.resize(kSignatureSize - 4);
    // 3 << 20 is 3145728 bytes, which the updater must refuse as too large.
    if (fault == u"huge signature"_s)
        signature = std::string(3 << 20, 'x');
    if (fault == u"older"_s)
        signature = m_keys->signEdition(edition, "3.7");
    if (fault == u"same"_s)
        signature = m_keys->signEdition(edition, "3.8");
    // This is the first 64 bytes of a 3.7 signature followed by other version text. The row
    // expects the signature check to fail, not a version message.
    if (fault == u"relabelled"_s)
        signature = m_keys->signEdition(edition, "3.7").substr(0, 64) + "3.9";
    LoopbackHttpServer server(options);
    serve(server, fault == u"404"_s ? std::string() : edition,
          fault == u"no signature"_s ? std::string() : signature);
    // Stopping the server after serve leaves its port closed, so the click meets a refused
    // connection.
    if (fault == u"refused"_s)
        server.stop();
    // The URL is replaced after the window was built, and the row expects the click to use the new
    // host.
    if (fault == u"unknown host"_s) // a reserved name that never resolves
        qputenv("QORVEL_UPDATE_URL", "http://qorvel.invalid/qorvel/qorvelV.3.8.exe");
    auto* button = control<QPushButton>(u"按钮_软件更新"_s);
    QTest::mouseClick(button, Qt::LeftButton);

    // The button is enabled again once the attempt has ended, successfully or not.
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), kWaitMs);
    const QString status = control<QLabel>(u"标签_说明"_s)->text();
    QVERIFY2(status.startsWith(statusPrefix), qPrintable(status));
    // A failed update keeps the window open, while a successful one hides it.
    QVERIFY(m_window->isVisible());
    QCOMPARE(folderState(folder()), before);
}

void UpdaterWindowTest::showsProgressAndStopsWhenClosed()
{
    seedFolder();
    const QStringList before = folderState(folder());
    const std::string edition = editionScript(2048000);
    LoopbackServerOptions slow;
    // At 100000 bytes a second, 2048000 bytes take about 20 s on a single connection, so the
    // download is still running during the checks below.
    slow.bytesPerSecond = 100000; // per connection
    LoopbackHttpServer server(slow);
    serve(server, edition, m_keys->signEdition(edition));
    auto* button = control<QPushButton>(u"按钮_软件更新"_s);
    auto* status = control<QLabel>(u"标签_说明"_s);
    auto* progress = control<QProgressBar>(u"多功能条1"_s);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!button->isEnabled());

    const QString url = QString::fromStdString(server.url(kPath));
    const QRegularExpression percent(u"^正在下载文件："_s + QRegularExpression::escape(url) +
                                     u"\\(\\d+\\.\\d%\\)$"_s);
    QTRY_VERIFY_WITH_TIMEOUT(percent.match(status->text()).hasMatch(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(progress->value() > 0, kWaitMs);
    QCOMPARE(progress->maximum(), 2048000);
    QCOMPARE(control<QLabel>(u"标签_文件大小"_s)->text(), u"2048.00KB"_s);
    QVERIFY(QRegularExpression(u"^\\d+\\.\\d\\dKB/S$"_s)
                .match(control<QLabel>(u"标签_下载速度"_s)->text())
                .hasMatch());
    // The download is written to a .part file beside the edition until it is complete.
    QVERIFY(QFile::exists(folder() + u"/qorvelV.3.8.part"_s));

    QTest::mouseClick(button, Qt::LeftButton); // disabled: nothing happens
    // The server has seen exactly five ranged requests for the edition, and the click on the
    // disabled button added none.
    QCOMPARE(server.rangeHeaders(kPath).size(), size_t(5));

    m_window->close(); // stops the task and joins its thread
    // Closing also removes the .part file, so the folder matches its state before the click and
    // the edition never ran.
    QVERIFY(!m_globals->downloader->isRunning());
    QCOMPARE(folderState(folder()), before);
    QVERIFY(!QFile::exists(folder() + u"/started"_s));
}

void UpdaterWindowTest::secondUpdaterIsRefused()
{
    seedFolder();
    const std::string edition = editionScript(2048000);
    LoopbackServerOptions slow;
    // 200000 bytes a second per connection keeps the first download running long enough for the
    // second window to try.
    slow.bytesPerSecond = 200000; // per connection
    LoopbackHttpServer server(slow);
    serve(server, edition, m_keys->signEdition(edition));
    QTest::mouseClick(control<QPushButton>(u"按钮_软件更新"_s), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder() + u"/qorvelV.3.8.part"_s), kWaitMs);

    // The second window has its own globals but the same environment, so it targets the same
    // folder.
    UpdaterGlobals otherGlobals;
    UpdaterWindow other(otherGlobals);
    other.show();
    auto* otherButton = other.findChild<QPushButton*>(u"按钮_软件更新"_s);
    QTest::mouseClick(otherButton, Qt::LeftButton);
    // The second updater is refused at the folder lock with a message naming the folder, and its
    // button is usable again.
    QCOMPARE(other.findChild<QLabel*>(u"标签_说明"_s)->text(),
             u"另一个更新程序正在使用更新文件夹（%1），请等它结束后再试"_s.arg(folder()));
    QVERIFY(otherButton->isEnabled());
    // The refusal leaves the first updater's partial download in place.
    QVERIFY(QFile::exists(folder() + u"/qorvelV.3.8.part"_s)); // the first one's download

    // The first goes on undisturbed and installs its edition with its record.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder() + u"/started"_s), kWaitMs);
    // The first updater still installs the full edition and records it as 3.9.
    QVERIFY(readWholeFile((folder() + u"/qorvelV.3.8"_s).toStdString()) == edition);
    PublicKey key{};
    std::copy(m_keys->publicKey.begin(), m_keys->publicKey.end(), key.begin());
    QCOMPARE(installedVersion(folder().toStdString(), key), std::string("3.9"));
}

QTEST_MAIN(UpdaterWindowTest)
#include "tst_updaterwindow.moc"
