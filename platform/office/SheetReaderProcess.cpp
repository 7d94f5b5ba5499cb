#include "platform/office/SheetReaderProcess.h"

#include "platform/office/SheetTransfer.h"
#include "platform/office/WorkbookReader.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/resource.h>
#include <unistd.h>

namespace office
{

namespace
{

// The most the reader may answer; its own limits keep it far below.
constexpr qsizetype kMaxAnswerBytes = qsizetype(256) << 20;
constexpr rlim_t kReaderMemory = rlim_t(2) << 30;
constexpr rlim_t kReaderCpuSeconds = 120;

void limitReader()
{
    const rlimit cpu{kReaderCpuSeconds, kReaderCpuSeconds + 5};
    setrlimit(RLIMIT_CPU, &cpu);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
#if !defined(__SANITIZE_ADDRESS__)
    // (AddressSanitizer reserves terabytes of address space; its own
    // hard_rss_limit_mb, set by the caller, stands in for this.)
    const rlimit memory{kReaderMemory, kReaderMemory};
    setrlimit(RLIMIT_AS, &memory);
#endif
}

bool writeAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

} // namespace

int runSheetReader(const std::string& path)
{
    limitReader();
    std::string error;
    const auto book = readWorkbook(path, &error);
    const std::string answer =
        book ? encodeSheetFrames(*book, kImportColumns) : encodeReadFailure(error);
    return writeAll(1, answer) ? (book ? 0 : 2) : 3;
}

std::unique_ptr<Workbook> readWorkbookInReader(const std::string& reader, const std::string& path,
                                               std::string* error, int timeoutMs)
{
    auto fail = [error](const std::string& why) -> std::unique_ptr<Workbook> {
        if (error)
            *error = why;
        return nullptr;
    };
    if (reader.empty() || reader.front() != '/')
        return fail("the sheet reader has no absolute path (" + reader + ")"); // never from $PATH
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       QStringLiteral("hard_rss_limit_mb=2048:allocator_may_return_null=1:"
                                      "detect_leaks=0:abort_on_error=1"));
    process.setProcessEnvironment(environment);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QString::fromStdString(reader), {QString::fromStdString(path)});
    if (!process.waitForStarted(10000))
        return fail("the sheet reader cannot start (" + reader + ")");
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    std::string stopped;
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(200);
        answer += process.readAllStandardOutput();
        if (answer.size() > kMaxAnswerBytes)
            stopped = "the file holds too much data";
        else if (clock.elapsed() > timeoutMs)
            stopped = "reading takes too long";
        if (!stopped.empty()) {
            process.kill();
            process.waitForFinished(5000);
            return fail(stopped);
        }
    }
    answer += process.readAllStandardOutput();
    const bool clean = process.exitStatus() == QProcess::NormalExit;
    std::string why;
    auto book = decodeSheetFrames(std::string_view(answer.constData(), std::size_t(answer.size())),
                                  kImportColumns, &why);
    if (book && clean && process.exitCode() == 0)
        return book;
    if (clean && process.exitCode() == 2 && !why.empty())
        return fail(why); // the reader's own reason
    return fail("the sheet reader failed on this file (" +
                std::string(clean ? "exit code " + std::to_string(process.exitCode())
                                  : "it crashed or was stopped") +
                ")");
}

} // namespace office
