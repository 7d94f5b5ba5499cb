#include "LoopbackHttpServer.h"
#include "Signing.h"
#include "TestSupport.h"

#include "updater/FailureText.h"
#include "updater/SignatureCheck.h"
#include "updater/UpdateFolder.h"
#include "updater/UpdateLocation.h"
#include "updater/UpdaterGlobals.h"
#include "updater/UpdaterTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <climits>
#include <curl/curl.h>
#include <filesystem>
#include <fstream>

using namespace Qt::Literals::StringLiterals;
namespace fs = std::filesystem;

namespace
{

void writeFile(const QString& path, const std::string& content)
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << content;
}

QStringList entryNames(const QString& folder)
{
    QDir dir(folder);
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDir::Name);
}

} // namespace

class UpdateCoreTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void formatsLabels_data();
    void formatsLabels();
    void scalesProgress_data();
    void scalesProgress();
    void emptiesFolderKeepingNamesAndFolders();
    void preparesFolder_data();
    void preparesFolder();
    void readsLocationsFromEnvironment();
    void installsEdition();
    void checksSignature_data();
    void checksSignature();
    void readsEditionSignature_data();
    void readsEditionSignature();
    void readsPublicKey_data();
    void readsPublicKey();
    void freeingGlobalsStopsTheTask();
    void classifiesNetworkFailures_data();
    void classifiesNetworkFailures();
    void namesFailuresInChinese_data();
    void namesFailuresInChinese();
};

void UpdateCoreTest::formatsLabels_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    auto row = [](const char* name, const std::string& actual, const QString& expected) {
        QTest::newRow(name) << QString::fromStdString(actual) << expected;
    };
    row("size of 2,048,000 bytes", sizeText(2048000), u"2048.00KB"_s);
    row("size rounds", sizeText(1234567), u"1234.57KB"_s);
    row("size zero", sizeText(0), u"0.00KB"_s);
    row("size above 2 GB", sizeText(3000000000LL), u"3000000.00KB"_s);
    row("half received", percentText(1024000, 2048000), u"(50.0%)"_s);
    row("a third", percentText(1, 3), u"(33.3%)"_s);
    row("all", percentText(2048000, 2048000), u"(100.0%)"_s);
    row("size unknown", percentText(5000, 0), QString());
    row("size unknown, negative", percentText(5000, -1), QString());
    row("150,000 bytes in 0.5 s", speedText(150000, 0.5), u"300.00KB/S"_s);
    row("150,000 bytes in 1 s", speedText(150000, 1.0), u"150.00KB/S"_s);
    row("nothing received", speedText(0, 0.1), u"0.00KB/S"_s);
    row("no time passed", speedText(1000, 0.0), u"0.00KB/S"_s);
}

void UpdateCoreTest::formatsLabels()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

void UpdateCoreTest::scalesProgress_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("shift");
    QTest::newRow("small") << qint64(2048000) << 0;
    QTest::newRow("int max") << qint64(INT_MAX) << 0;
    QTest::newRow("just above") << qint64(INT_MAX) + 1 << 1;
    QTest::newRow("one TiB") << (qint64(1) << 40) << 10;
}

void UpdateCoreTest::scalesProgress()
{
    QFETCH(qint64, total);
    QFETCH(int, shift);
    QCOMPARE(progressShift(total), shift);
    QVERIFY((total >> shift) <= INT_MAX);
}

void UpdateCoreTest::emptiesFolderKeepingNamesAndFolders()
{
    QTemporaryDir root;
    const QString folder = root.filePath(u"qorvel3.8"_s);
    const QString outside = root.filePath(u"outside"_s);
    QVERIFY(QDir().mkpath(folder + u"/sub"_s));
    QVERIFY(QDir().mkpath(outside + u"/dir"_s));
    for (const QString& name :
         {u"qorvel3.8"_s, u"config.ini"_s, u"CONFIG.INI"_s, u"qorvelV.3.8"_s, u"notes.txt"_s,
          u".hidden"_s, u"qorvelV.3.8.part"_s, u"sub/inner.txt"_s})
        writeFile(folder + u"/"_s + name, "x");
    writeFile(outside + u"/target.txt"_s, "keep me");
    QVERIFY(QFile::link(outside + u"/target.txt"_s, folder + u"/link-to-file"_s));
    QVERIFY(QFile::link(outside + u"/dir"_s, folder + u"/link-to-folder"_s));

    emptyUpdateFolder(folder.toStdString(),
                      {kUpdaterFileName, kConfigFileName, kEditionStagingName});

    QCOMPARE(entryNames(folder), (QStringList{u"config.ini"_s, u"link-to-folder"_s, u"qorvel3.8"_s,
                                              u"qorvelV.3.8.part"_s, u"sub"_s}));
    QVERIFY(QFile::exists(folder + u"/sub/inner.txt"_s));
    QCOMPARE(readWholeFile((outside + u"/target.txt"_s).toStdString()), std::string("keep me"));
}

void UpdateCoreTest::preparesFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("existing folder") << u"folder"_s << true;
    QTest::newRow("missing folder and parent") << u"missing"_s << true;
    QTest::newRow("symbolic link to a folder") << u"link"_s << false;
    QTest::newRow("a file") << u"file"_s << false;
}

void UpdateCoreTest::preparesFolder()
{
    QFETCH(QString, kind);
    QFETCH(bool, accepted);
    QTemporaryDir root;
    QString folder = root.filePath(u"qorvel3.8"_s);
    if (kind == u"folder"_s)
        QVERIFY(QDir().mkpath(folder));
    else if (kind == u"missing"_s)
        folder = root.filePath(u"home/user/qorvel3.8"_s);
    else if (kind == u"link"_s) {
        QVERIFY(QDir().mkpath(root.filePath(u"real"_s)));
        QVERIFY(QFile::link(root.filePath(u"real"_s), folder));
    } else
        writeFile(folder, "x");
    std::string error;
    QCOMPARE(prepareUpdateFolder(folder.toStdString(), error), accepted);
    QCOMPARE(error.empty(), accepted);
    if (accepted)
        QVERIFY(QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink());
}

void UpdateCoreTest::readsLocationsFromEnvironment()
{
    qunsetenv("QORVEL_UPDATE_URL");
    qunsetenv("QORVEL_DIR");
    qputenv("HOME", "/home/someone");
    QCOMPARE(updateFolderPath(), std::string("/home/someone/qorvel3.8"));
    const std::string builtIn = updateAddress();
    QVERIFY(builtIn.starts_with("https://"));
    QVERIFY(builtIn.ends_with("/qorvel/qorvelV.3.8.exe"));
    qputenv("QORVEL_DIR", "/tmp/elsewhere/");
    qputenv("QORVEL_UPDATE_URL", "http://127.0.0.1:8/qorvel/qorvelV.3.8.exe");
    QCOMPARE(updateFolderPath(), std::string("/tmp/elsewhere"));
    QCOMPARE(updateAddress(), std::string("http://127.0.0.1:8/qorvel/qorvelV.3.8.exe"));
    QCOMPARE(pathInFolder("/tmp/elsewhere", kEditionFileName),
             std::string("/tmp/elsewhere/qorvelV.3.8"));
    qunsetenv("QORVEL_DIR");
    qunsetenv("QORVEL_UPDATE_URL");
}

void UpdateCoreTest::installsEdition()
{
    QTemporaryDir dir;
    const QString staging = dir.filePath(u"qorvelV.3.8.part"_s);
    const QString target = dir.filePath(u"qorvelV.3.8"_s);
    writeFile(staging, "new edition");
    writeFile(target, "old edition");
    std::string error;
    QVERIFY(installEdition(staging.toStdString(), target.toStdString(), error));
    QVERIFY(!QFile::exists(staging));
    QCOMPARE(readWholeFile(target.toStdString()), std::string("new edition"));
    const auto permissions = fs::status(target.toStdString()).permissions();
    QCOMPARE(permissions, fs::perms(0755));
    QVERIFY(!installEdition(staging.toStdString(), target.toStdString(), error));
    QVERIFY(!error.empty());
}

void UpdateCoreTest::checksSignature_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("valid");
    QTest::newRow("good") << QString() << true;
    QTest::newRow("empty file, signed") << u"empty"_s << true;
    QTest::newRow("one byte changed") << u"tampered"_s << false;
    QTest::newRow("other key") << u"other key"_s << false;
    QTest::newRow("short signature") << u"short"_s << false;
    QTest::newRow("missing file") << u"missing"_s << false;
}

void UpdateCoreTest::checksSignature()
{
    QFETCH(QString, fault);
    QFETCH(bool, valid);
    const TestKeyPair keys;
    const TestKeyPair otherKeys;
    std::string content = fault == u"empty"_s ? std::string() : noiseBytes(300000);
    const auto parsed =
        parseEditionSignature((fault == u"other key"_s ? otherKeys : keys).signEdition(content));
    QVERIFY(parsed);
    EditionSignature signature = *parsed;
    if (fault == u"tampered"_s)
        content[123456] ^= 1;
    if (fault == u"short"_s)
        signature.signature.pop_back();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"edition"_s);
    if (fault != u"missing"_s)
        writeFile(path, content);
    PublicKey key{};
    std::copy(keys.publicKey.begin(), keys.publicKey.end(), key.begin());
    std::string error;
    QCOMPARE(verifyEdition(path.toStdString(), signature, key, error), valid);
    QCOMPARE(error.empty(), valid);
}

void UpdateCoreTest::readsEditionSignature_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<bool>("newer");
    QTest::newRow("newer") << QByteArray("3.9") << true << true;
    QTest::newRow("newer by a two-digit part") << QByteArray("3.10") << true << true;
    QTest::newRow("next major") << QByteArray("4") << true << true;
    QTest::newRow("same") << QByteArray("3.8") << true << false;
    QTest::newRow("same, longer") << QByteArray("3.8.0") << true << false;
    QTest::newRow("older") << QByteArray("3.7.99") << true << false;
    QTest::newRow("no version") << QByteArray() << false << false;
    QTest::newRow("letters") << QByteArray("3.9b") << false << false;
    QTest::newRow("empty part") << QByteArray("3..9") << false << false;
    QTest::newRow("too long") << QByteArray("3.999999999999999") << false << false;
}

void UpdateCoreTest::readsEditionSignature()
{
    QFETCH(QByteArray, version);
    QFETCH(bool, parsed);
    QFETCH(bool, newer);
    const auto signature = parseEditionSignature(std::string(64, 's') + version.toStdString());
    QCOMPARE(bool(signature), parsed);
    if (signature) {
        QCOMPARE(QByteArray::fromStdString(signature->version), version);
        QCOMPARE(isNewerVersion(signature->version, kOwnVersion), newer);
    }
}

void UpdateCoreTest::readsPublicKey_data()
{
    QTest::addColumn<QByteArray>("override");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("builtIn");
    const TestKeyPair keys;
    QTest::newRow("built-in") << QByteArray() << true << true;
    QTest::newRow("override") << QByteArray::fromStdString(keys.publicHex()) << true << false;
    QTest::newRow("override too short") << QByteArray("97bb") << false << false;
    QTest::newRow("override not hex") << QByteArray(64, 'z') << false << false;
}

void UpdateCoreTest::readsPublicKey()
{
    QFETCH(QByteArray, override);
    QFETCH(bool, accepted);
    QFETCH(bool, builtIn);
    if (override.isEmpty())
        qunsetenv("QORVEL_PUBLIC_KEY");
    else
        qputenv("QORVEL_PUBLIC_KEY", override);
    PublicKey key{};
    std::string error;
    QCOMPARE(releasePublicKey(key, error), accepted);
    qunsetenv("QORVEL_PUBLIC_KEY");
    if (!accepted)
        return;
    PublicKey expected{};
    QVERIFY(parsePublicKey(builtIn ? std::string(64, '0') : override.toStdString(), expected));
    if (builtIn)
        QVERIFY(key != expected && key != PublicKey{}); // some key, not the zero key
    else
        QVERIFY(key == expected);
}

void UpdateCoreTest::freeingGlobalsStopsTheTask()
{
    LoopbackServerOptions slow;
    slow.bytesPerSecond = 100000;
    LoopbackHttpServer server(slow);
    server.addFile("/e", noiseBytes(2000000));
    QVERIFY(server.start());
    QTemporaryDir dir;
    StatusRecorder recorder;
    initUpdaterGlobals();
    UpdaterGlobals& globals = updaterGlobals();
    globals.taskParam.flags = TaskParam::kFlagToFile;
    globals.taskParam.url = server.url("/e");
    globals.taskParam.localFile = dir.filePath(u"e.part"_s).toStdString();
    globals.taskParam.statusRoutine = [&](int code, const DownloadReport& r) {
        recorder.record(code, r);
    };
    globals.downloader = std::make_unique<Downloader>();
    QVERIFY(globals.downloader->startDownloadTask(globals.taskParam));
    QTRY_VERIFY(!recorder.codes().empty());
    freeUpdaterGlobals();
    QCOMPARE(recorder.codes().back(), int(kStatusEnded));
    QCOMPARE(int(recorder.final().outcome), int(DownloadOutcome::Stopped));
    freeUpdaterGlobals(); // twice is harmless
}

void UpdateCoreTest::classifiesNetworkFailures_data()
{
    QTest::addColumn<int>("curlCode");
    QTest::addColumn<int>("systemError");
    QTest::addColumn<bool>("networkUp");
    QTest::addColumn<int>("failure");
    const auto row = [](const char* name, int code, int error, bool up, NetworkFailure f) {
        QTest::newRow(name) << code << error << up << int(f);
    };
    row("name unknown", CURLE_COULDNT_RESOLVE_HOST, 0, true, NetworkFailure::HostNotFound);
    row("name unknown, no network", CURLE_COULDNT_RESOLVE_HOST, 0, false,
        NetworkFailure::NoNetwork);
    row("refused", CURLE_COULDNT_CONNECT, ECONNREFUSED, true, NetworkFailure::Refused);
    row("network unreachable", CURLE_COULDNT_CONNECT, ENETUNREACH, true,
        NetworkFailure::NoNetwork);
    row("no route to the server", CURLE_COULDNT_CONNECT, EHOSTUNREACH, true,
        NetworkFailure::Unreachable);
    row("connect timed out", CURLE_COULDNT_CONNECT, ETIMEDOUT, true, NetworkFailure::TimedOut);
    row("timed out", CURLE_OPERATION_TIMEDOUT, 0, true, NetworkFailure::TimedOut);
    row("reset while receiving", CURLE_RECV_ERROR, ECONNRESET, true,
        NetworkFailure::Interrupted);
    row("empty answer", CURLE_GOT_NOTHING, 0, true, NetworkFailure::Interrupted);
    row("certificate", CURLE_PEER_FAILED_VERIFICATION, 0, true, NetworkFailure::Secure);
    row("ftp address", CURLE_UNSUPPORTED_PROTOCOL, 0, true, NetworkFailure::BadAddress);
    row("redirect loop", CURLE_TOO_MANY_REDIRECTS, 0, true, NetworkFailure::Other);
}

void UpdateCoreTest::classifiesNetworkFailures()
{
    QFETCH(int, curlCode);
    QFETCH(int, systemError);
    QFETCH(bool, networkUp);
    QFETCH(int, failure);
    QCOMPARE(int(classifyNetworkFailure(curlCode, systemError, networkUp)), failure);
}

void UpdateCoreTest::namesFailuresInChinese_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("network");
    QTest::addColumn<int>("detail"); // HTTP code or errno
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("received");
    QTest::addColumn<QString>("text");
    const auto row = [](const char* name, DownloadError e, NetworkFailure n, int detail,
                        qint64 total, qint64 received, const QString& text) {
        QTest::newRow(name) << int(e) << int(n) << detail << total << received << text;
    };
    const auto network = [&row](const char* name, NetworkFailure n, const QString& text) {
        row(name, DownloadError::Network, n, 0, -1, 0, text);
    };
    network("no network", NetworkFailure::NoNetwork, u"没有网络连接"_s);
    network("server not found", NetworkFailure::HostNotFound, u"找不到服务器"_s);
    network("refused", NetworkFailure::Refused, u"服务器拒绝连接"_s);
    network("timed out", NetworkFailure::TimedOut, u"连接服务器超时"_s);
    network("other", NetworkFailure::Other, u"网络错误"_s);
    row("404", DownloadError::HttpStatus, {}, 404, -1, 0, u"服务器上没有这个文件（HTTP 404）"_s);
    row("503", DownloadError::HttpStatus, {}, 503, -1, 0, u"服务器返回错误（HTTP 503）"_s);
    row("disk full", DownloadError::LocalFile, {}, ENOSPC, 2048000, 4096,
        u"无法写入文件（磁盘已满）"_s);
    row("no permission", DownloadError::LocalFile, {}, EACCES, -1, 0, u"无法写入文件（没有权限）"_s);
    row("short", DownloadError::Incomplete, {}, 0, 2048000, 2043000,
        u"文件不完整（收到 2043000 字节，应为 2048000 字节）"_s);
    row("no answer within the stall time", DownloadError::Stalled, {}, 0, -1, 0,
        u"连接超时，服务器 60 秒内没有应答"_s);
    row("dripping", DownloadError::Stalled, {}, 0, 2048000, 300,
        u"传输停滞，60 秒内收到的数据不足 1 KB"_s);
}

void UpdateCoreTest::namesFailuresInChinese()
{
    QFETCH(int, error);
    QFETCH(int, network);
    QFETCH(int, detail);
    QFETCH(qint64, total);
    QFETCH(qint64, received);
    QFETCH(QString, text);
    DownloadReport report;
    report.outcome = DownloadOutcome::Failed;
    report.error = DownloadError(error);
    report.network = NetworkFailure(network);
    report.httpCode = detail;
    report.systemError = detail;
    report.total = total;
    report.received = received;
    report.detail = "Could not resolve host: example.invalid"; // never shown
    QCOMPARE(QString::fromStdString(failureText(report, kStallTimeoutMs)), text);
}

QTEST_GUILESS_MAIN(UpdateCoreTest)
#include "tst_updatecore.moc"
