#include "LoopbackHttpServer.h"
#include "TestSupport.h"

#include "updater/ByteRange.h"
#include "updater/Downloader.h"
#include "updater/ResponseHead.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

Q_DECLARE_METATYPE(LoopbackServerOptions)
Q_DECLARE_METATYPE(DownloadError)

using namespace Qt::Literals::StringLiterals;

namespace
{

const std::string kPath = "/qorvel/qorvelV.3.8.exe";

TaskParam taskFor(const std::string& url, const std::string& localFile, StatusRecorder& recorder)
{
    TaskParam param;
    param.flags = TaskParam::kFlagToFile;
    param.url = url;
    param.localFile = localFile;
    param.connections = 4;
    param.connectTimeoutMs = param.responseTimeoutMs = param.receiveTimeoutMs = 5000;
    param.statusRoutine = [&recorder](int code, const DownloadReport& r) {
        recorder.record(code, r);
    };
    return param;
}

// Sorted "a-b" ranges of the requests after the first, which asks for byte 0 alone.
std::vector<ByteRange> requestedRanges(const std::vector<std::string>& headers)
{
    std::vector<ByteRange> ranges;
    for (size_t i = 1; i < headers.size(); ++i) {
        const std::string bounds = headers[i].substr(6);
        const size_t dash = bounds.find('-');
        const std::int64_t first = std::stoll(bounds.substr(0, dash));
        const std::int64_t last = std::stoll(bounds.substr(dash + 1));
        ranges.push_back({first, last - first + 1});
    }
    std::sort(ranges.begin(), ranges.end(), [](auto& a, auto& b) { return a.first < b.first; });
    return ranges;
}

sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// A port of 127.0.0.1 that was free a moment ago.
std::uint16_t freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

bool accepts(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

} // namespace

class DownloaderTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void splitsRanges_data();
    void splitsRanges();
    void readsResponseHead_data();
    void readsResponseHead();
    void downloadsWholeFile_data();
    void downloadsWholeFile();
    void reportsFailure_data();
    void reportsFailure();
    void stopJoinsThreadsAndAllowsRestart();
    void refusesStart_data();
    void refusesStart();
    void refusesSecondStartWhileRunning();
    void readsStatusValues();
    void refusesUnverifiedHttpsServer();
    void givesUpOnSilentServer();
};

void DownloaderTest::splitsRanges_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("connections");
    QTest::addColumn<qint64>("minLength");
    QTest::addColumn<QList<qint64>>("lengths");
    QTest::newRow("four equal") << qint64(4000) << 4 << qint64(1000)
                                << QList<qint64>{1000, 1000, 1000, 1000};
    QTest::newRow("remainder to last")
        << qint64(4003) << 4 << qint64(1000) << QList<qint64>{1000, 1000, 1000, 1003};
    QTest::newRow("small file") << qint64(999) << 4 << qint64(1000) << QList<qint64>{999};
    QTest::newRow("two fit") << qint64(2500) << 4 << qint64(1000) << QList<qint64>{1250, 1250};
    QTest::newRow("one connection") << qint64(9000) << 1 << qint64(1000) << QList<qint64>{9000};
    QTest::newRow("one byte") << qint64(1) << 4 << qint64(1000) << QList<qint64>{1};
}

void DownloaderTest::splitsRanges()
{
    QFETCH(qint64, total);
    QFETCH(int, connections);
    QFETCH(qint64, minLength);
    QFETCH(QList<qint64>, lengths);
    const auto ranges = splitIntoRanges(total, connections, minLength);
    QCOMPARE(qsizetype(ranges.size()), lengths.size());
    std::int64_t next = 0;
    for (size_t i = 0; i < ranges.size(); ++i) {
        QCOMPARE(ranges[i].first, next);
        QCOMPARE(ranges[i].length, lengths[qsizetype(i)]);
        next += ranges[i].length;
    }
    QCOMPARE(next, total);
}

void DownloaderTest::readsResponseHead_data()
{
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<qint64>("total");
    QTest::newRow("partial") << QByteArrayList{"HTTP/1.1 206 Partial Content\r\n",
                                               "Content-Range: bytes 0-0/2048000\r\n",
                                               "Content-Length: 1\r\n", "\r\n"}
                             << 206 << qint64(1) << qint64(0) << qint64(0) << qint64(2048000);
    QTest::newRow("plain, odd case")
        << QByteArrayList{"HTTP/1.1 200 OK", "content-LENGTH:  77 ", ""} << 200 << qint64(77)
        << qint64(-1) << qint64(-1) << qint64(-1);
    QTest::newRow("redirect then answer")
        << QByteArrayList{"HTTP/1.1 302 Found",
                          "Content-Length: 5",
                          "",
                          "HTTP/1.1 206 Partial",
                          "Content-Range: bytes 10-19/*",
                          ""}
        << 206 << qint64(-1) << qint64(10) << qint64(19) << qint64(-1);
    QTest::newRow("malformed range")
        << QByteArrayList{"HTTP/1.1 206 x", "Content-Range: bytes 9-3/20", "Content-Length: -4", ""}
        << 206 << qint64(-1) << qint64(-1) << qint64(-1) << qint64(-1);
    QTest::newRow("range past total")
        << QByteArrayList{"HTTP/1.1 206 x", "Content-Range: bytes 0-20/20", ""} << 206 << qint64(-1)
        << qint64(-1) << qint64(-1) << qint64(-1);
}

void DownloaderTest::readsResponseHead()
{
    QFETCH(QByteArrayList, lines);
    ResponseHead head;
    for (const QByteArray& line : lines)
        head.addLine(line.toStdString());
    QTEST(int(head.status()), "status");
    QVERIFY(head.complete());
    QTEST(qint64(head.contentLength()), "length");
    QTEST(qint64(head.rangeFirst()), "first");
    QTEST(qint64(head.rangeLast()), "last");
    QTEST(qint64(head.rangeTotal()), "total");
}

void DownloaderTest::downloadsWholeFile_data()
{
    QTest::addColumn<LoopbackServerOptions>("options");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("rangeRequests");
    QTest::addColumn<bool>("sizeReported");
    LoopbackServerOptions plain;
    LoopbackServerOptions noRanges;
    noRanges.ignoreRanges = true;
    LoopbackServerOptions noLength;
    noLength.omitLength = true;
    QTest::newRow("four ranges") << plain << 2048003 << 4 << true;
    QTest::newRow("small file, one range") << plain << 1000 << 1 << true;
    QTest::newRow("server ignores ranges") << noRanges << 2048003 << 0 << true;
    QTest::newRow("no content length") << noLength << 2048003 << 0 << false;
}

void DownloaderTest::downloadsWholeFile()
{
    QFETCH(LoopbackServerOptions, options);
    QFETCH(int, size);
    QFETCH(int, rangeRequests);
    QFETCH(bool, sizeReported);
    const std::string content = noiseBytes(static_cast<size_t>(size));
    LoopbackHttpServer server(options);
    server.addFile(kPath, content);
    QVERIFY(server.start());
    QTemporaryDir dir;
    const std::string target = dir.filePath(u"edition.part"_s).toStdString();
    StatusRecorder recorder;
    {
        Downloader downloader;
        QVERIFY(downloader.startDownloadTask(taskFor(server.url(kPath), target, recorder)));
        QVERIFY(recorder.waitForEnd());
    }
    const DownloadReport report = recorder.final();
    QCOMPARE(int(report.outcome), int(DownloadOutcome::Complete));
    QCOMPARE(report.total, std::int64_t(size));
    QCOMPARE(report.received, std::int64_t(size));
    QVERIFY(readWholeFile(target) == content);

    const std::vector<int> codes = recorder.codes();
    QCOMPARE(codes.back(), int(kStatusEnded));
    QCOMPARE(std::count(codes.begin(), codes.end(), int(kStatusEnded)), 1);
    QCOMPARE(std::count(codes.begin(), codes.end(), int(kStatusSizeKnown)), sizeReported ? 1 : 0);
    if (sizeReported)
        QCOMPARE(codes.front(), int(kStatusSizeKnown));
    QVERIFY(std::count(codes.begin(), codes.end(), int(kStatusDataReceived)) >= 1);

    const auto headers = server.rangeHeaders(kPath);
    QCOMPARE(headers.front(), std::string("bytes=0-0"));
    QCOMPARE(int(headers.size()), 1 + rangeRequests);
    const auto ranges = requestedRanges(headers);
    std::int64_t next = 0;
    for (const ByteRange& range : ranges) {
        QCOMPARE(range.first, next);
        next += range.length;
    }
    if (rangeRequests > 0)
        QCOMPARE(next, std::int64_t(size));
}

void DownloaderTest::reportsFailure_data()
{
    QTest::addColumn<LoopbackServerOptions>("options");
    QTest::addColumn<bool>("served");
    QTest::addColumn<bool>("listening");
    QTest::addColumn<DownloadError>("error");
    LoopbackServerOptions plain;
    LoopbackServerOptions drop;
    drop.dropAfter = 100000;
    LoopbackServerOptions shortBody;
    shortBody.ignoreRanges = true;
    shortBody.shortBy = 1000;
    LoopbackServerOptions shortRanges;
    shortRanges.shortRanges = true;
    QTest::newRow("404") << plain << false << true << DownloadError::HttpStatus;
    QTest::newRow("connection refused") << plain << true << false << DownloadError::Network;
    QTest::newRow("dropped mid-range") << drop << true << true << DownloadError::Incomplete;
    QTest::newRow("short body") << shortBody << true << true << DownloadError::Incomplete;
    QTest::newRow("shorter range answered")
        << shortRanges << true << true << DownloadError::BadRange;
    LoopbackServerOptions endless;
    endless.ignoreRanges = true;
    endless.omitLength = true;
    QTest::newRow("past the limit, announced") << plain << true << true << DownloadError::TooLarge;
    QTest::newRow("past the limit, no length")
        << endless << true << true << DownloadError::TooLarge;
}

void DownloaderTest::reportsFailure()
{
    QFETCH(LoopbackServerOptions, options);
    QFETCH(bool, served);
    QFETCH(bool, listening);
    QFETCH(DownloadError, error);
    LoopbackHttpServer server(options);
    if (served)
        server.addFile(kPath, noiseBytes(2048000));
    QVERIFY(server.start());
    const std::string url = server.url(kPath);
    if (!listening)
        server.stop(); // the port is closed now: connections are refused
    QTemporaryDir dir;
    const std::string target = dir.filePath(u"edition.part"_s).toStdString();
    StatusRecorder recorder;
    Downloader downloader;
    TaskParam param = taskFor(url, target, recorder);
    if (error == DownloadError::TooLarge)
        param.maxBytes = 100000;
    QVERIFY(downloader.startDownloadTask(param));
    QVERIFY(recorder.waitForEnd());
    const DownloadReport report = recorder.final();
    QCOMPARE(int(report.outcome), int(DownloadOutcome::Failed));
    QCOMPARE(int(report.error), int(error));
    if (error == DownloadError::TooLarge)
        QVERIFY(QFileInfo(QString::fromStdString(target)).size() <= 100000);
    QVERIFY(!report.detail.empty());
    if (error == DownloadError::HttpStatus)
        QCOMPARE(report.httpCode, 404L);
    QTRY_VERIFY(!downloader.isRunning());
    StatusSnapshot snapshot;
    QVERIFY(!downloader.takeStatusSnapshot(snapshot));
}

void DownloaderTest::stopJoinsThreadsAndAllowsRestart()
{
    LoopbackServerOptions slow;
    slow.bytesPerSecond = 200000;
    const std::string content = noiseBytes(4000000);
    LoopbackHttpServer server(slow);
    server.addFile(kPath, content);
    QVERIFY(server.start());
    QTemporaryDir dir;
    const std::string target = dir.filePath(u"edition.part"_s).toStdString();
    Downloader downloader;
    StatusRecorder recorder;
    QVERIFY(downloader.startDownloadTask(taskFor(server.url(kPath), target, recorder)));
    StatusSnapshot snapshot;
    QTRY_VERIFY(downloader.takeStatusSnapshot(snapshot) &&
                Downloader::readStatusValue(snapshot, 2, 0) > 0);
    QCOMPARE(Downloader::readStatusValue(snapshot, 1, 0), std::int64_t(content.size()));
    downloader.stopDownloadTask();
    // The end has been reported before the stop returned.
    QVERIFY(!downloader.isRunning());
    QCOMPARE(recorder.codes().back(), int(kStatusEnded));
    QCOMPARE(int(recorder.final().outcome), int(DownloadOutcome::Stopped));
    QVERIFY(!downloader.takeStatusSnapshot(snapshot));
    QCOMPARE(downloader.bytesSinceLastCall(), std::int64_t(0));
    downloader.stopDownloadTask(); // a second stop is harmless

    LoopbackHttpServer fast;
    fast.addFile(kPath, content);
    QVERIFY(fast.start());
    StatusRecorder again;
    QVERIFY(downloader.startDownloadTask(taskFor(fast.url(kPath), target, again)));
    QVERIFY(again.waitForEnd());
    QCOMPARE(int(again.final().outcome), int(DownloadOutcome::Complete));
    QVERIFY(readWholeFile(target) == content);
}

void DownloaderTest::refusesStart_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("localFile");
    QTest::addColumn<uint>("flags");
    QTest::newRow("ftp address") << u"ftp://127.0.0.1/x"_s << u"f"_s
                                 << uint(TaskParam::kFlagToFile);
    QTest::newRow("no scheme") << u"127.0.0.1/x"_s << u"f"_s << uint(TaskParam::kFlagToFile);
    QTest::newRow("empty address") << QString() << u"f"_s << uint(TaskParam::kFlagToFile);
    QTest::newRow("no local file")
        << u"http://127.0.0.1/x"_s << QString() << uint(TaskParam::kFlagToFile);
    QTest::newRow("not into a file") << u"http://127.0.0.1/x"_s << u"f"_s << 1u;
}

void DownloaderTest::refusesStart()
{
    QFETCH(QString, url);
    QFETCH(QString, localFile);
    QFETCH(uint, flags);
    StatusRecorder recorder;
    TaskParam param = taskFor(url.toStdString(), localFile.toStdString(), recorder);
    param.flags = flags;
    Downloader downloader;
    QVERIFY(!downloader.startDownloadTask(param));
    QVERIFY(!downloader.isRunning());
    QVERIFY(recorder.codes().empty());
}

void DownloaderTest::refusesSecondStartWhileRunning()
{
    LoopbackServerOptions slow;
    slow.bytesPerSecond = 400000;
    const std::string content = noiseBytes(600000);
    LoopbackHttpServer server(slow);
    server.addFile(kPath, content);
    QVERIFY(server.start());
    QTemporaryDir dir;
    const std::string target = dir.filePath(u"edition.part"_s).toStdString();
    const std::string other = dir.filePath(u"other.part"_s).toStdString();
    Downloader downloader;
    StatusRecorder recorder;
    StatusRecorder second;
    QVERIFY(downloader.startDownloadTask(taskFor(server.url(kPath), target, recorder)));
    QVERIFY(!downloader.startDownloadTask(taskFor(server.url(kPath), other, second)));
    QVERIFY(recorder.waitForEnd());
    QCOMPARE(int(recorder.final().outcome), int(DownloadOutcome::Complete));
    QVERIFY(readWholeFile(target) == content);
    QVERIFY(second.codes().empty());
    QVERIFY(!QFile::exists(QString::fromStdString(other)));
}

void DownloaderTest::readsStatusValues()
{
    const StatusSnapshot untaken;
    QCOMPARE(Downloader::readStatusValue(untaken, 1, 0), std::int64_t(-1));
    QCOMPARE(Downloader::readStatusValue(untaken, 2, 0), std::int64_t(-1));
    StatusSnapshot taken;
    taken.taken = true;
    taken.total = 500;
    taken.received = 200;
    QCOMPARE(Downloader::readStatusValue(taken, 1, 0), std::int64_t(500));
    QCOMPARE(Downloader::readStatusValue(taken, 2, 0), std::int64_t(200));
    QCOMPARE(Downloader::readStatusValue(taken, 3, 0), std::int64_t(-1));
    Downloader idle;
    StatusSnapshot snapshot = taken;
    QVERIFY(!idle.takeStatusSnapshot(snapshot));
    QCOMPARE(snapshot.received, std::int64_t(200)); // unchanged
    QCOMPARE(idle.bytesSinceLastCall(), std::int64_t(0));
}

void DownloaderTest::refusesUnverifiedHttpsServer()
{
    const QString openssl = QStandardPaths::findExecutable(u"openssl"_s);
    QVERIFY2(!openssl.isEmpty(), "the openssl program is needed for a TLS server");
    QTemporaryDir dir;
    QProcess::execute(openssl,
                      {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ed25519"_s, u"-nodes"_s, u"-subj"_s,
                       u"/CN=127.0.0.1"_s, u"-days"_s, u"1"_s, u"-keyout"_s,
                       dir.filePath(u"key.pem"_s), u"-out"_s, dir.filePath(u"cert.pem"_s)});
    QFile file(dir.filePath(u"e"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(noiseBytes(1000)));
    file.close();
    const std::uint16_t port = freeLoopbackPort();

    QProcess server;
    server.setWorkingDirectory(dir.path());
    server.start(openssl,
                 {u"s_server"_s, u"-quiet"_s, u"-WWW"_s, u"-accept"_s, u"127.0.0.1:%1"_s.arg(port),
                  u"-cert"_s, dir.filePath(u"cert.pem"_s), u"-key"_s, dir.filePath(u"key.pem"_s)});
    QVERIFY(server.waitForStarted());
    QTRY_VERIFY(accepts(port));

    StatusRecorder recorder;
    Downloader downloader;
    const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/e";
    QVERIFY(downloader.startDownloadTask(
        taskFor(url, dir.filePath(u"e.part"_s).toStdString(), recorder)));
    const bool ended = recorder.waitForEnd();
    server.kill();
    server.waitForFinished();
    QVERIFY(ended);
    QCOMPARE(int(recorder.final().outcome), int(DownloadOutcome::Failed));
    QCOMPARE(int(recorder.final().error), int(DownloadError::Network));
    QVERIFY2(QString::fromStdString(recorder.final().detail).contains(u"certificate"_s),
             recorder.final().detail.c_str());
}

void DownloaderTest::givesUpOnSilentServer()
{
    LoopbackServerOptions silent;
    silent.silent = true;
    LoopbackHttpServer server(silent);
    server.addFile(kPath, noiseBytes(1000));
    QVERIFY(server.start());
    QTemporaryDir dir;
    StatusRecorder recorder;
    TaskParam param = taskFor(server.url(kPath), dir.filePath(u"e.part"_s).toStdString(), recorder);
    param.responseTimeoutMs = 300;
    Downloader downloader;
    QVERIFY(downloader.startDownloadTask(param));
    QVERIFY(recorder.waitForEnd());
    QCOMPARE(int(recorder.final().outcome), int(DownloadOutcome::Failed));
    QCOMPARE(int(recorder.final().error), int(DownloadError::Network));
    QCOMPARE(recorder.final().detail, std::string("no response within 300 ms"));
}

QTEST_GUILESS_MAIN(DownloaderTest)
#include "tst_downloader.moc"
