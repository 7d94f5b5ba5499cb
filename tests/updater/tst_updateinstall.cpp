// An install stopped at each of its steps, by a kill -9 or as a kill would
// stop it, leaves the folder with an edition and a record that matches it, so
// an older signed edition is still refused; and one updater at a time works
// on a folder.
#include "Signing.h"
#include "TestSupport.h"

#include "updater/InstalledEdition.h"
#include "updater/UpdateFolder.h"
#include "updater/UpdateLocation.h"

#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace Qt::Literals::StringLiterals;
namespace fs = std::filesystem;
using testing::InstallStop;

namespace
{

// Binary mode keeps the bytes exactly as given, and any existing file at path is truncated first.
void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// installedVersion takes a PublicKey, so the pair's public bytes are copied into a
// zero-initialized key from its first byte.
PublicKey publicKey(const TestKeyPair& keys)
{
    PublicKey key{};
    std::copy(keys.publicKey.begin(), keys.publicKey.end(), key.begin());
    return key;
}

// Runs `work` in a child process and gives how it ended: the signal that
// ended it, or 0 after a normal exit.
int inChild(const std::function<void()>& work)
{
    // The child runs work and leaves through _exit, so it never goes back into the test runner or
    // runs exit handlers. A work that kills itself never reaches _exit.
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Only a death by signal gives a nonzero result. An exit with any exit code gives 0.
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

} // namespace

// Each test function works in its own QTemporaryDir, so no state on disk is shared between rows.
class UpdateInstallTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void interruptedInstallLeavesAMatchingEdition_data();
    void interruptedInstallLeavesAMatchingEdition();
    void recordsThatDoNotFitAreIgnored_data();
    void recordsThatDoNotFitAreIgnored();
    void oneUpdaterHoldsTheFolder();
    void unusableLockFilesAreRefused_data();
    void unusableLockFilesAreRefused();
};

// Builds eight rows, one per stop point, each run once with the install returning normally at the
// stop and once killed with SIGKILL there. newEdition is false only for a stop after the pending
// record, because the edition has not yet been renamed into place and the folder still holds 3.9.
void UpdateInstallTest::interruptedInstallLeavesAMatchingEdition_data()
{
    QTest::addColumn<int>("stop");
    QTest::addColumn<bool>("kill");
    QTest::addColumn<bool>("newEdition");
    const struct {
        const char* name;
        InstallStop stop;
        bool newEdition;
    } points[] = {
        {"after the pending record", InstallStop::AfterPendingRecord, false},
        {"after the edition's rename", InstallStop::AfterEditionRename, true},
        {"after the record's rename", InstallStop::AfterRecordRename, true},
        {"not stopped", InstallStop::None, true},
    };
    // Row names join the stop kind and the point's name, as in "kill -9 after the edition's
    // rename".
    for (const auto& point : points)
        for (const bool kill : {false, true})
            QTest::newRow((std::string(kill ? "kill -9 " : "stopped ") + point.name).c_str())
                << int(point.stop) << kill << point.newEdition;
}

void UpdateInstallTest::interruptedInstallLeavesAMatchingEdition()
{
    // The column is declared as int, so stop is fetched as int and cast back to InstallStop where
    // it is used.
    QFETCH(int, stop);
    QFETCH(bool, kill);
    QFETCH(bool, newEdition);
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const TestKeyPair keys;
    const PublicKey key = publicKey(keys);
    // Different seeds and sizes make the two editions distinguishable, so the content on disk
    // shows which one is there.
    const std::string oldEdition = noiseBytes(200000, 1);
    const std::string newBytes = noiseBytes(300000, 2);
    // 3.9 installed earlier; 4.0 downloaded and verified.
    writeFile(pathInFolder(folder, kUpdaterFileName), "updater");
    writeFile(pathInFolder(folder, kConfigFileName), "config");
    writeFile(pathInFolder(folder, kEditionFileName), oldEdition);
    writeFile(pathInFolder(folder, kEditionRecordName), keys.signEdition(oldEdition, "3.9"));
    writeFile(pathInFolder(folder, kEditionStagingName), newBytes);
    const auto signature = parseEditionSignature(keys.signEdition(newBytes, "4.0"));
    QVERIFY(signature);
    // Precondition: the record already names 3.9 for the old edition before the install starts.
    QCOMPARE(installedVersion(folder, key), std::string("3.9"));

    // The lambda returns installVerifiedEdition's success and discards the error text.
    auto install = [&] {
        std::string error;
        return installVerifiedEdition(folder, *signature, error);
    };
    // With kill set, the install runs in a forked child whose stop hook sends SIGKILL to itself,
    // so no destructors or cleanup run after the stop point. The parent judges only what is left
    // on disk.
    if (kill) {
        const int signal = inChild([&] {
            testing::setInstallStop(InstallStop(stop), [] { ::kill(::getpid(), SIGKILL); });
            install();
        });
        // With no stop point the child finishes and exits normally, so the expected result is 0.
        QCOMPARE(signal, InstallStop(stop) == InstallStop::None ? 0 : SIGKILL);
    } else {
        testing::setInstallStop(InstallStop(stop));
        // An in-process stop must make the install report failure. Only an unstopped install
        // reports success.
        QCOMPARE(install(), InstallStop(stop) == InstallStop::None);
        // The stop point is reset so later rows and tests run without one.
        testing::setInstallStop(InstallStop::None);
    }

    const std::string onDisk = readWholeFile(pathInFolder(folder, kEditionFileName));
    // The edition file must be whole, either the old bytes or the new ones, whichever step the
    // install reached.
    QVERIFY(onDisk == (newEdition ? newBytes : oldEdition));
    const std::string version = newEdition ? "4.0" : "3.9";
    // The record must name the version of the edition actually on disk, 4.0 once the edition
    // rename has happened.
    QCOMPARE(installedVersion(folder, key), version);
    // An older signed edition is refused, the same one too.
    for (const char* older : {"3.8.1", "3.9"})
        QVERIFY(!isNewerVersion(older, installedVersion(folder, key)));
    // Both the stopped and the finished install leave the config file as it was.
    QCOMPARE(readWholeFile(pathInFolder(folder, kConfigFileName)), std::string("config"));

    // The next updater finishes what was left: one record, matching the edition.
    finishInterruptedInstall(folder, key);
    // After the next updater finishes the install, no pending record remains.
    QVERIFY(!fs::exists(pathInFolder(folder, kPendingRecordName)));
    QCOMPARE(installedVersion(folder, key), version);
    const auto kept =
        parseEditionSignature(readWholeFile(pathInFolder(folder, kEditionRecordName)));
    QVERIFY(kept);
    QCOMPARE(kept->version, version);
    // Only a newly installed edition is checked for mode 0755. The old edition was written by this
    // test with default permissions.
    if (newEdition)
        QCOMPARE(fs::status(pathInFolder(folder, kEditionFileName)).permissions(), fs::perms(0755));
}

// Each row sets what lies at the record path and at the pending-record path, and gives the version
// installedVersion must report. The rows show that a pending record matching the edition on disk
// is taken over an old record. They also show that cut, unrelated or non-file entries are passed
// over, and that "3.8" is reported when neither entry matches.
void UpdateInstallTest::recordsThatDoNotFitAreIgnored_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("pending");
    QTest::addColumn<QString>("version");
    // "old": the old edition's record; "new": the installed one's; "cut": cut short;
    // "other": a record of another file; "fifo", "folder": no file at all.
    QTest::newRow("only the record") << u"new"_s << u""_s << u"4.0"_s;
    QTest::newRow("pending record of the installed edition") << u"old"_s << u"new"_s << u"4.0"_s;
    QTest::newRow("cut pending record") << u"new"_s << u"cut"_s << u"4.0"_s;
    QTest::newRow("pending record of another file") << u"new"_s << u"other"_s << u"4.0"_s;
    QTest::newRow("no matching record") << u"old"_s << u"other"_s << u"3.8"_s;
    QTest::newRow("FIFO as record") << u"fifo"_s << u"new"_s << u"4.0"_s;
    QTest::newRow("folder as pending record") << u"new"_s << u"folder"_s << u"4.0"_s;
}

void UpdateInstallTest::recordsThatDoNotFitAreIgnored()
{
    QFETCH(QString, record);
    QFETCH(QString, pending);
    QFETCH(QString, version);
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const TestKeyPair keys;
    // A "new" record signs these bytes as 4.0.
    const std::string edition = noiseBytes(5000, 3);
    writeFile(pathInFolder(folder, kEditionFileName), edition);
    // make places one kind of entry at name. An empty kind, as in the first row's pending, creates
    // nothing there.
    auto make = [&](const QString& kind, const char* name) {
        const std::string path = pathInFolder(folder, name);
        // An "old" record signs other bytes (seed 4), so it does not match the edition. An "other"
        // record signs the edition plus one extra byte.
        if (kind == u"old")
            writeFile(path, keys.signEdition(noiseBytes(5000, 4), "3.9"));
        else if (kind == u"new")
            writeFile(path, keys.signEdition(edition, "4.0"));
        else if (kind == u"cut")
            writeFile(path, keys.signEdition(edition, "4.0").substr(0, 40));
        else if (kind == u"other")
            writeFile(path, keys.signEdition(edition + "x", "5.0"));
        else if (kind == u"fifo")
            QCOMPARE(::mkfifo(path.c_str(), 0644), 0);
        else if (kind == u"folder")
            fs::create_directory(path);
    };
    make(record, kEditionRecordName);
    make(pending, kPendingRecordName);
    QCOMPARE(QString::fromStdString(installedVersion(folder, publicKey(keys))), version);
}

// Inside one process, a second lock object on the same folder gets Busy until the first unlocks,
// so holding the lock belongs to the object.
void UpdateInstallTest::oneUpdaterHoldsTheFolder()
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    std::string error;
    UpdateFolderLock first;
    UpdateFolderLock second;
    QCOMPARE(first.lock(folder, error), UpdateFolderLock::Result::Locked);
    QCOMPARE(second.lock(folder, error), UpdateFolderLock::Result::Busy);
    first.unlock();
    QCOMPARE(second.lock(folder, error), UpdateFolderLock::Result::Locked);
    second.unlock();

    // Another process holds it until it is killed.
    int ready[2];
    // The pipe makes the parent wait until the child has tried the lock, so the Busy check below
    // cannot run before the child's lock call.
    QCOMPARE(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        UpdateFolderLock held;
        std::string childError;
        // The child reports 1 if it got the lock, then pause keeps it holding the lock until it is
        // killed.
        const char result = held.lock(folder, childError) == UpdateFolderLock::Result::Locked;
        (void)!::write(ready[1], &result, 1);
        ::pause();
        ::_exit(0);
    }
    char result = 0;
    QCOMPARE(::read(ready[0], &result, 1), ssize_t(1));
    QCOMPARE(result, char(1));
    // first holds nothing now, but another process does, so the answer is Busy.
    QCOMPARE(first.lock(folder, error), UpdateFolderLock::Result::Busy);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // The holder was killed without calling unlock, and the lock must still be free again once it
    // has died.
    QCOMPARE(first.lock(folder, error), UpdateFolderLock::Result::Locked);
}

// None of the four kinds is a regular file at the lock path.
void UpdateInstallTest::unusableLockFilesAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("link to a user's file") << u"link"_s;
    QTest::newRow("dangling link") << u"dangling"_s;
    QTest::newRow("folder") << u"folder"_s;
    QTest::newRow("FIFO") << u"fifo"_s;
}

// A lock on a path that is not a regular file must fail without writing through it.
void UpdateInstallTest::unusableLockFilesAreRefused()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string lockPath = pathInFolder(folder, kLockFileName);
    const std::string target = pathInFolder(folder, "notes.txt");
    writeFile(target, "notes");
    if (kind == u"link")
        fs::create_symlink(target, lockPath);
    else if (kind == u"dangling")
        fs::create_symlink(pathInFolder(folder, "missing"), lockPath);
    else if (kind == u"folder")
        fs::create_directory(lockPath);
    else
        QCOMPARE(::mkfifo(lockPath.c_str(), 0644), 0);
    std::string error;
    UpdateFolderLock lock;
    // Failed is distinct from Busy. It comes with error text, and the object holds no lock.
    QCOMPARE(lock.lock(folder, error), UpdateFolderLock::Result::Failed);
    QVERIFY(!error.empty());
    QVERIFY(!lock.isLocked());
    // A link's target keeps its content, and a dangling link's target is not created.
    QCOMPARE(readWholeFile(target), std::string("notes"));
    QVERIFY(!fs::exists(pathInFolder(folder, "missing")));
}

QTEST_GUILESS_MAIN(UpdateInstallTest)
#include "tst_updateinstall.moc"
