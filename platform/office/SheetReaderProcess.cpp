#include "platform/office/SheetReaderProcess.h"

#include "platform/office/SheetFormat.h"
#include "platform/office/SheetTransfer.h"
#include "platform/office/WorkbookReader.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/resource.h>
#include <unistd.h>

// GCC names AddressSanitizer with a macro, clang with a feature.
#if defined(__SANITIZE_ADDRESS__)
#define ZONGPU_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZONGPU_UNDER_ASAN 1
#endif
#endif

namespace office
{

namespace
{

// The most the program takes from the reader: the texts of columns A .. M
// of a full volume (32767 rows) with biographies of some thousand
// characters each; a single text is at most 32767 characters.
constexpr qsizetype kMaxAnswerBytes = qsizetype(256) << 20;
constexpr rlim_t kReaderCpuSeconds = 120;

void limitReader()
{
    const rlimit cpu{kReaderCpuSeconds, kReaderCpuSeconds + 5};
    setrlimit(RLIMIT_CPU, &cpu);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
#if !defined(ZONGPU_UNDER_ASAN)
    // (AddressSanitizer reserves terabytes of address space; its own
    // hard_rss_limit_mb, set by the caller, stands in for this.)
    constexpr rlim_t kReaderMemory = rlim_t(2) << 30;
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
    const auto book = readWorkbook(path, &error, kImportColumns);
    const std::string answer =
        book ? encodeSheetFrames(*book, kImportColumns) : encodeReadFailure(error);
    return writeAll(1, answer) ? (book ? 0 : 2) : 3;
}

std::unique_ptr<Workbook> readWorkbookInReader(const std::string& reader, const std::string& path,
                                               std::string* error, int timeoutMs,
                                               const std::function<bool()>& keepWaiting)
{
    auto fail = [error](const std::string& why) -> std::unique_ptr<Workbook> {
        if (error)
            *error = why;
        return nullptr;
    };
    if (reader.empty() || reader.front() != '/')
        return fail("读表程序的路径无效"); // never looked up on $PATH
    // A folder, FIFO or device is refused here, before a reader waits on it.
    if (const std::string problem = regularFileProblem(path); !problem.empty())
        return fail(problem);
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
        return fail("读表程序无法启动");
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    std::string stopped;
    while (process.state() != QProcess::NotRunning) {
        // Short waits: between them the caller's window handles its events.
        process.waitForReadyRead(keepWaiting ? 25 : 200);
        answer += process.readAllStandardOutput();
        if (answer.size() > kMaxAnswerBytes)
            stopped = "文件中A至M列的文字太多（共超过" + std::to_string(kMaxAnswerBytes >> 20) +
                      "MB），一个谱卷容不下";
        else if (clock.elapsed() > timeoutMs)
            stopped = "读取时间太长";
        else if (keepWaiting && !keepWaiting())
            stopped = kReadingCancelled;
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
    if (!book && answer.size() > 4 && clean && process.exitCode() == 0)
        return fail(why); // a limit of this program
    return fail(clean ? "读表程序读取此文件失败（退出码" + std::to_string(process.exitCode()) + "）"
                      : "读表程序读取此文件时崩溃或被终止");
}

} // namespace office
