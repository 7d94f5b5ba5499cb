#include "updater/UpdaterWindow.h"

#include "updater/FailureText.h"
#include "updater/InstalledEdition.h"
#include "updater/SignatureCheck.h"
#include "updater/UpdateFolder.h"
#include "updater/UpdateLocation.h"
#include "updater/UpdaterTexts.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>

#include <fstream>
#include <iterator>

using namespace Qt::Literals::StringLiterals;

namespace
{

// An edition larger than this is refused, whatever the server says.
constexpr std::int64_t kMaxEditionBytes = std::int64_t(512) << 20;

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// What failed, for the status line.
QString failureReason(const DownloadReport& report)
{
    return qs(failureText(report, stallTimeoutMs()));
}

// The content of a small file, at most `limit` + 1 bytes of it.
std::string readSmallFile(const std::string& path, std::size_t limit)
{
    std::ifstream in(path, std::ios::binary);
    std::string content;
    char c;
    while (content.size() <= limit && in.get(c))
        content.push_back(c);
    return content;
}

} // namespace

UpdaterWindow::UpdaterWindow(UpdaterGlobals& globals, QWidget* parent)
    : QWidget(parent), m_globals(globals)
{
    buildControls();
    onUpdaterWindowCreated();
}

UpdaterWindow::~UpdaterWindow()
{
    stopTask();
}

void UpdaterWindow::buildControls()
{
    // No caption; an empty title would make Qt show the program's name.
    setWindowTitle(u" "_s);
    auto* grid = new QGridLayout(this);
    m_address = new QLineEdit(this);
    m_address->setObjectName(u"编辑框_更新地址"_s);
    m_status = new QLabel(this);
    m_status->setObjectName(u"标签_说明"_s);
    m_status->setMinimumWidth(420);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"多功能条1"_s);
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_size = new QLabel(this);
    m_size->setObjectName(u"标签_文件大小"_s);
    m_speed = new QLabel(this);
    m_speed->setObjectName(u"标签_下载速度"_s);
    m_updateButton = new QPushButton(u"软件更新"_s, this);
    m_updateButton->setObjectName(u"按钮_软件更新"_s);

    const QString captions[] = {u"更新地址:"_s, u"文件名称:"_s, u"下载进度:"_s, u"文件大小:"_s,
                                u"下载速度:"_s};
    QWidget* fields[] = {m_address, m_status, m_progress, m_size, m_speed};
    for (int row = 0; row < 5; ++row) {
        grid->addWidget(new QLabel(captions[row], this), row, 0);
        grid->addWidget(fields[row], row, 1);
    }
    grid->addWidget(m_updateButton, 5, 1, Qt::AlignRight);
    connect(m_updateButton, &QPushButton::clicked, this, &UpdaterWindow::startUpdate);
}

void UpdaterWindow::onUpdaterWindowCreated()
{
    m_address->setText(qs(updateAddress()));
}

void UpdaterWindow::startUpdate()
{
    if (m_phase.load() != Phase::Idle)
        return;
    m_folder = updateFolderPath();
    std::string error;
    if (!prepareUpdateFolder(m_folder, error)) {
        failUpdate(u"无法使用更新文件夹：%1"_s.arg(qs(error)));
        return;
    }
    switch (m_lock.lock(m_folder, error)) {
    case UpdateFolderLock::Result::Locked:
        break;
    case UpdateFolderLock::Result::Busy:
        failUpdate(u"另一个更新程序正在使用更新文件夹（%1），请等它结束后再试"_s.arg(qs(m_folder)));
        return;
    case UpdateFolderLock::Result::Failed:
        failUpdate(u"无法锁定更新文件夹：%1"_s.arg(qs(error)));
        return;
    }
    if (PublicKey key{}; releasePublicKey(key, error))
        finishInterruptedInstall(m_folder, key);
    removeFileQuietly(folderPath(kSignatureStagingName));
    removeFileQuietly(folderPath(kEditionStagingName));
    fillTaskParam();
    if (!m_globals.downloader)
        m_globals.downloader = std::make_unique<Downloader>();

    TaskParam signatureParam = m_globals.taskParam;
    signatureParam.url += ".sig";
    signatureParam.localFile = folderPath(kSignatureStagingName);
    signatureParam.maxBytes = std::int64_t(kMaxSignatureFileSize);
    m_updateButton->setEnabled(false);
    m_progress->setRange(0, 0);
    m_speed->clear();
    m_phase = Phase::Signature;
    if (!m_globals.downloader->startDownloadTask(signatureParam))
        failUpdate(u"无法开始下载"_s);
}

void UpdaterWindow::fillTaskParam()
{
    TaskParam& param = m_globals.taskParam;
    param.flags = TaskParam::kFlagToFile;
    param.connections = 4;
    param.localFile = folderPath(kEditionStagingName);
    param.url = updateAddress();
    // One rule ends a slow or silent transfer: the stall time, from the start.
    param.connectTimeoutMs = param.responseTimeoutMs = param.receiveTimeoutMs = 0;
    param.speedLimit = 0;
    param.maxBytes = kMaxEditionBytes;
    param.stallTimeoutMs = stallTimeoutMs();
    param.statusRoutine = [this](int code, const DownloadReport& r) {
        downloadStatusEntry(code, r);
    };
    param.logRoutine = [this](int level, const std::string& kind, const std::string& text) {
        downloadLogEntry(level, kind, text);
    };
    m_globals.total = 0;
    m_globals.received = 0;
}

bool UpdaterWindow::startEdition()
{
    m_phase = Phase::Edition;
    m_lastSpeedReport = std::chrono::steady_clock::now();
    return m_globals.downloader->startDownloadTask(m_globals.taskParam);
}

void UpdaterWindow::downloadStatusEntry(int code, const DownloadReport& report)
{
    onDownloadStatus(code, report);
}

void UpdaterWindow::onDownloadStatus(int code, const DownloadReport& report)
{
    const Phase phase = m_phase.load();
    if (code == kStatusEnded) {
        QMetaObject::invokeMethod(
            this,
            [this, phase, report] {
                if (m_phase.load() != phase)
                    return; // stopped by the window meanwhile
                if (phase == Phase::Signature)
                    finishSignature(report);
                else if (phase == Phase::Edition)
                    finishEdition(report);
            },
            Qt::QueuedConnection);
        return;
    }
    if (phase != Phase::Edition)
        return;
    Downloader& downloader = *m_globals.downloader;
    StatusSnapshot snapshot;
    if (!downloader.takeStatusSnapshot(snapshot))
        return;
    const QString url = qs(m_globals.taskParam.url);
    if (code == kStatusSizeKnown) {
        const std::int64_t total = Downloader::readStatusValue(snapshot, 1, 0);
        m_globals.total = static_cast<double>(total);
        const QString localFile = qs(folderPath(kEditionFileName));
        QMetaObject::invokeMethod(
            this, [this, total, url, localFile] { showSizeKnown(total, url, localFile); },
            Qt::QueuedConnection);
    } else if (code == kStatusDataReceived) {
        const std::int64_t received = Downloader::readStatusValue(snapshot, 2, 0);
        m_globals.received = static_cast<double>(received);
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(now - m_lastSpeedReport).count();
        m_lastSpeedReport = now;
        const QString speed = qs(speedText(downloader.bytesSinceLastCall(), seconds));
        const auto total = static_cast<std::int64_t>(m_globals.total);
        QMetaObject::invokeMethod(
            this,
            [this, received, total, url, speed] { showProgress(received, total, url, speed); },
            Qt::QueuedConnection);
    }
}

void UpdaterWindow::downloadLogEntry(int /*level*/, const std::string& kind,
                                     const std::string& text)
{
    const std::string kindCopy = kind;
    const std::string textCopy = text;
    onDownloadLog(kindCopy, textCopy);
}

void UpdaterWindow::onDownloadLog(const std::string& /*kind*/, const std::string& /*text*/) {}

void UpdaterWindow::showSizeKnown(std::int64_t total, const QString& url, const QString& localFile)
{
    m_status->setText(u"正在下载文件："_s + url);
    m_progressShift = progressShift(total);
    m_progress->setRange(0, static_cast<int>(total >> m_progressShift));
    m_size->setText(qs(sizeText(total)));
    m_address->setText(localFile);
}

void UpdaterWindow::showProgress(std::int64_t received, std::int64_t total, const QString& url,
                                 const QString& speed)
{
    if (total > 0)
        m_progress->setValue(static_cast<int>(received >> m_progressShift));
    m_status->setText(u"正在下载文件："_s + url + qs(percentText(received, total)));
    m_speed->setText(speed);
}

void UpdaterWindow::finishSignature(const DownloadReport& report)
{
    const std::string path = folderPath(kSignatureStagingName);
    if (report.outcome != DownloadOutcome::Complete) {
        removeFileQuietly(path);
        failUpdate(report.outcome == DownloadOutcome::Stopped
                       ? u"下载已停止"_s
                       : u"下载签名失败：%1"_s.arg(failureReason(report)));
        return;
    }
    const auto signature = parseEditionSignature(readSmallFile(path, kMaxSignatureFileSize));
    removeFileQuietly(path);
    if (!signature) {
        failUpdate(u"下载签名失败：签名长度有误"_s);
        return;
    }
    PublicKey key{};
    std::string error;
    if (!releasePublicKey(key, error)) {
        failUpdate(u"签名校验失败，未安装新版本（%1）"_s.arg(qs(error)));
        return;
    }
    const std::string installed = installedVersion(m_folder, key);
    if (!isNewerVersion(signature->version, installed)) {
        failUpdate(u"服务器上的版本（%1）不比已安装的版本（%2）新，未更新"_s.arg(
            qs(signature->version), qs(installed)));
        return;
    }
    m_signature = *signature;
    if (!startEdition())
        failUpdate(u"无法开始下载"_s);
}

void UpdaterWindow::finishEdition(const DownloadReport& report)
{
    const QString url = qs(m_globals.taskParam.url);
    if (report.outcome == DownloadOutcome::Stopped) {
        removeFileQuietly(folderPath(kEditionStagingName));
        failUpdate(u"下载已停止"_s);
        return;
    }
    if (report.outcome != DownloadOutcome::Complete || report.total < 0 ||
        report.received != report.total) {
        removeFileQuietly(folderPath(kEditionStagingName));
        failUpdate(u"下载失败：%1"_s.arg(failureReason(report)));
        return;
    }
    m_status->setText(u"文件："_s + url + u" 下载完成！"_s);
    QCoreApplication::processEvents();
    installAndStart();
}

void UpdaterWindow::installAndStart()
{
    const std::string staging = folderPath(kEditionStagingName);
    const std::string edition = folderPath(kEditionFileName);
    PublicKey key{};
    std::string error;
    if (!releasePublicKey(key, error) || !verifyEdition(staging, m_signature, key, error)) {
        removeFileQuietly(staging);
        failUpdate(u"签名校验失败，未安装新版本（%1）"_s.arg(qs(error)));
        return;
    }
    // The edition's signature stays beside it and names the installed version.
    if (!installVerifiedEdition(m_folder, m_signature, error)) {
        removeFileQuietly(staging);
        failUpdate(u"无法安装新版本：%1"_s.arg(qs(error)));
        return;
    }
    emptyUpdateFolder(m_folder, {kUpdaterFileName, kConfigFileName, kEditionFileName,
                                 kEditionRecordName, kLockFileName});
    m_lock.unlock();
    m_phase = Phase::Idle;
    if (QProcess::startDetached(qs(edition), {}, qs(m_folder))) {
        close();
        QCoreApplication::processEvents();
        return;
    }
    m_progress->setRange(0, 1);
    m_updateButton->setEnabled(true);
}

void UpdaterWindow::failUpdate(const QString& text)
{
    m_phase = Phase::Idle;
    m_lock.unlock();
    m_status->setText(text);
    if (m_progress->maximum() == 0)
        m_progress->setRange(0, 1);
    m_updateButton->setEnabled(true);
}

void UpdaterWindow::stopTask()
{
    const Phase phase = m_phase.exchange(Phase::Idle);
    if (m_globals.downloader)
        m_globals.downloader->stopDownloadTask();
    if (phase != Phase::Idle) {
        removeFileQuietly(folderPath(kSignatureStagingName));
        removeFileQuietly(folderPath(kEditionStagingName));
    }
    m_lock.unlock();
}

void UpdaterWindow::closeEvent(QCloseEvent* event)
{
    stopTask();
    event->accept();
}

std::string UpdaterWindow::folderPath(const char* name) const
{
    return pathInFolder(m_folder, name);
}
