#pragma once

#include "updater/SignatureCheck.h"

#include "updater/DownloadReport.h"
#include "updater/UpdateFolder.h"
#include "updater/UpdaterGlobals.h"

#include <QWidget>

#include <atomic>
#include <chrono>
#include <string>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The updater's one window. A click fetches the edition's signature, then the edition into a
// staging file of the update folder; a verified edition replaces the folder's files and is
// started, and the window closes. The status routine runs on the task's control thread and
// hands every change of the window to the window thread.
class UpdaterWindow : public QWidget
{
    Q_OBJECT

  public:
    explicit UpdaterWindow(UpdaterGlobals& globals, QWidget* parent = nullptr);
    ~UpdaterWindow() override; // stops a running task first

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    enum class Phase { Idle, Signature, Edition };

    void buildControls();
    void onUpdaterWindowCreated();
    void startUpdate();
    void fillTaskParam();
    bool startEdition();

    void downloadStatusEntry(int code, const DownloadReport& report);
    void onDownloadStatus(int code, const DownloadReport& report);
    void downloadLogEntry(int level, const std::string& kind, const std::string& text);
    void onDownloadLog(const std::string& kind, const std::string& text);

    void showSizeKnown(std::int64_t total, const QString& url, const QString& localFile);
    void showProgress(std::int64_t received, std::int64_t total, const QString& url,
                      const QString& speed);
    void finishSignature(const DownloadReport& report);
    void finishEdition(const DownloadReport& report);
    void installAndStart();
    void failUpdate(const QString& text);
    void stopTask();
    std::string folderPath(const char* name) const;

    UpdaterGlobals& m_globals;
    std::atomic<Phase> m_phase{Phase::Idle};
    std::string m_folder;
    UpdateFolderLock m_lock; // held from a click until that update has ended
    EditionSignature m_signature;
    std::chrono::steady_clock::time_point m_lastSpeedReport; // control thread during a task
    int m_progressShift = 0;

    QLineEdit* m_address = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_size = nullptr;
    QLabel* m_speed = nullptr;
    QPushButton* m_updateButton = nullptr;
};
