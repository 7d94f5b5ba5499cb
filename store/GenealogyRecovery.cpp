#include "store/GenealogyRecovery.h"

#include "platform/db/Compaction.h"
#include "platform/db/Connection.h"
#include "platform/db/LeftoverFiles.h"
#include "platform/db/Recordset.h"
#include "store/Folders.h"
#include "store/GenealogyLock.h"
#include "store/GenealogyStore.h"
#include "store/PhotoFiles.h"
#include "store/VolumeRows.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace store
{

namespace fs = std::filesystem;

namespace
{

const std::string kRecordPrefix = ".removals-";
const std::string kRenamePrefix = ".rename-";
const std::string kRecordEnd = "end\n"; // the last line of a complete record

// Fields are tab-separated; tabs, newlines and backslashes inside are escaped.
std::string escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\t') {
            out.emplace_back();
        } else if (line[i] == '\\' && i + 1 < line.size()) {
            const char next = line[++i];
            out.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next;
        } else {
            out.back() += line[i];
        }
    }
    return out;
}

// True for a name that ends in `marker` and a process id ("x.jpg.tmp1234").
bool endsInMarkerAndNumber(const std::string& name, const std::string& marker)
{
    const std::size_t at = name.rfind(marker);
    if (at == std::string::npos || at + marker.size() >= name.size())
        return false;
    for (std::size_t i = at + marker.size(); i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    return true;
}

void flushFolder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Removes the temporary files whose names end in marker + process id and that
// no process uses any more.
int removeDeadTemporaries(const fs::path& folder, const std::string& marker)
{
    return db::removeUnusedFiles(
        folder, [&](const std::string& name) -> std::optional<std::string> {
            return endsInMarkerAndNumber(name, marker) ? std::optional(name) : std::nullopt;
        });
}

// Removes the temporary files of output saves (".<name>.xlsx.XXXXXX") that no
// save uses any more, in the output folders of the genealogy. An output
// folder may be a link to a folder elsewhere (saves follow it too); only the
// files directly in it are looked at, and links among them are never followed.
int removeDeadSaves(const fs::path& genealogy)
{
    int removed = 0;
    std::error_code ec;
    fs::directory_iterator it(genealogy, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_directory(typeError))
            continue;
        removed += db::removeUnusedFiles(
            it->path(), [](const std::string& name) -> std::optional<std::string> {
                return db::isBesideTempName(name, ".xlsx") ? std::optional(name) : std::nullopt;
            });
    }
    return removed;
}

} // namespace

bool databaseIntact(const std::string& path, std::string* error)
{
    db::Connection conn;
    db::Recordset check;
    check.bind(conn);
    std::string why;
    if (!conn.open(path))
        why = conn.lastError();
    else if (!check.open("PRAGMA quick_check(5)"))
        why = check.lastError();
    else if (check.recordCount() != 1 || check.text(0) != "ok")
        why = check.text(0);
    if (why.empty())
        return true;
    if (error)
        *error = why;
    return false;
}

namespace
{

// Writes a record file with a unique name beginning with prefix into the
// genealogy folder, durably; its path, or empty with the reason in *error.
fs::path writeRecord(const fs::path& folder, const std::string& prefix, const std::string& text,
                     std::string* error)
{
    std::string pattern = (folder / (prefix + "XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        if (error)
            *error = fileProblem(errno);
        return {};
    }
    bool ok = true;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        ok = n > 0;
        done += ok ? std::size_t(n) : 0;
    }
    ok = ok && ::fsync(fd) == 0;
    const int why = errno;
    ::close(fd);
    if (!ok) {
        if (error)
            *error = fileProblem(why);
        std::error_code ec;
        fs::remove(pattern, ec);
        return {};
    }
    flushFolder(folder);
    return pattern;
}

// The content of a complete record less its last line; nothing for a record
// cut short. *readable is false when the record cannot be read at all.
std::optional<std::string> completeRecord(const fs::path& record, bool* readable)
{
    std::ifstream file(record, std::ios::binary);
    *readable = bool(file);
    if (!file)
        return std::nullopt;
    const std::string content((std::istreambuf_iterator<char>(file)), {});
    if (content.size() < kRecordEnd.size() ||
        content.compare(content.size() - kRecordEnd.size(), kRecordEnd.size(), kRecordEnd) != 0)
        return std::nullopt;
    return content.substr(0, content.size() - kRecordEnd.size());
}

bool startsWith(const fs::path& file, const std::string& prefix)
{
    return file.filename().string().compare(0, prefix.size(), prefix) == 0;
}

} // namespace

fs::path recordPendingRemovals(const std::string& genealogyId, const std::string& table,
                               const std::vector<RowFile>& files, std::string* error)
{
    const fs::path folder = genealogyFolder(genealogyId);
    std::string text = escaped(table) + "\n";
    for (const RowFile& f : files)
        text += std::to_string(f.bh) + "\t" + escaped(f.name) + "\t" +
                escaped(f.file.lexically_relative(folder).string()) + "\n";
    return writeRecord(folder, kRecordPrefix, text + kRecordEnd, error);
}

fs::path recordPendingRename(const std::string& genealogyId, const std::string& table, int bh,
                             const std::string& oldName, const std::string& newName,
                             std::string* error)
{
    const std::string text = escaped(table) + "\t" + std::to_string(bh) + "\t" +
                             escaped(oldName) + "\t" + escaped(newName) + "\n";
    return writeRecord(genealogyFolder(genealogyId), kRenamePrefix, text + kRecordEnd, error);
}

bool finishPendingRename(const std::string& genealogyId, const fs::path& record)
{
    std::error_code ec;
    bool readable = false;
    const auto content = completeRecord(record, &readable);
    if (!readable)
        return false;
    // A record cut short was written before its transaction began: the row
    // and the photo still carry the old name.
    const std::vector<std::string> f =
        content ? fields(content->substr(0, content->find('\n'))) : std::vector<std::string>{};
    const auto bh = f.size() == 4 ? parseSmallInt(f[1]) : std::nullopt;
    const auto id = f.size() == 4 ? volumeIdentifier(f[0]) : std::nullopt;
    if (!bh || !id) {
        fs::remove(record, ec);
        return true;
    }
    const std::string& table = f[0];
    db::Connection conn;
    db::Recordset rs;
    rs.bind(conn);
    if (!conn.open(databasePath(genealogyId).string()) ||
        !rs.open("select mz from " + *id + " where bh=?", {sqlNumber(*bh)}))
        return false;
    if (rs.recordCount() > 0) {
        // The photo takes the name the row has now: the new one when the
        // transaction committed, the old one when it did not.
        const std::string current = rs.text(0);
        const std::string other = current == f[3] ? f[2] : current == f[2] ? f[3] : current;
        if (other != current && !hasPhoto(genealogyId, table, *bh, current) &&
            hasPhoto(genealogyId, table, *bh, other)) {
            const fs::path to = photoFileName(genealogyId, table, *bh, current);
            if (to.empty())
                return false;
            fs::rename(photoFileName(genealogyId, table, *bh, other), to, ec);
            if (ec)
                return false;
            flushFolder(to.parent_path());
        }
    }
    fs::remove(record, ec);
    return true;
}

bool finishPendingRemovals(const std::string& genealogyId, const fs::path& record)
{
    const fs::path folder = genealogyFolder(genealogyId);
    std::error_code ec;
    // A record cut short was never complete, so its delete never committed:
    // every row is still there and nothing is to be removed.
    bool readable = false;
    const auto content = completeRecord(record, &readable);
    if (!readable)
        return false;
    if (!content) {
        fs::remove(record, ec);
        return true;
    }
    std::istringstream in(*content);
    std::string line;
    std::getline(in, line);
    const std::string table = fields(line).front();
    db::Connection conn;
    if (!conn.open(databasePath(genealogyId).string()))
        return false;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = fields(line);
        if (f.size() != 3)
            continue;
        const auto bh = parseSmallInt(f[0]);
        // Only a file directly in one of the genealogy's own sub-folders.
        const fs::path relative(f[2]);
        const std::string sub = relative.parent_path().string();
        if (!bh || (sub != "xp" && sub != "xc" && sub != "ejp"))
            continue;
        const auto path = pathInFolder(folder / sub, relative.filename().string());
        if (!path || path->filename() != relative.filename())
            continue;
        db::Recordset rs;
        rs.bind(conn);
        const auto id = volumeIdentifier(table);
        if (!id || !rs.open("select mz from " + *id + " where bh=?", {sqlNumber(*bh)}))
            return false;
        if (rs.recordCount() > 0 && rs.text(0) == f[1])
            continue; // the row is still there: the delete never committed
        fs::remove(*path, ec);
    }
    fs::remove(record, ec);
    return true;
}

int finishInterruptedWork(const std::string& genealogyId)
{
    const fs::path folder = genealogyFolder(genealogyId);
    int removed = db::removeCompactionLeftovers(databasePath(genealogyId).string());
    removed += removeDeadTemporaries(folder / "xp", ".tmp");
    removed += removeDeadTemporaries(folder, ".db.new");
    removed += removeDeadSaves(folder);
    std::error_code ec;
    std::vector<fs::path> records;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
        if (startsWith(it->path(), kRecordPrefix) || startsWith(it->path(), kRenamePrefix))
            records.push_back(it->path());
    for (const fs::path& record : records) {
        if (startsWith(record, kRenamePrefix))
            finishPendingRename(genealogyId, record);
        else
            finishPendingRemovals(genealogyId, record);
    }
    return removed;
}

bool prepareGenealogy(const std::string& genealogyId, std::string* error)
{
    std::string why;
    // One program at a time opens the genealogy and finishes what an
    // earlier run left.
    if ((ensureGenealogyFolders(genealogyId) && !lockGenealogy(genealogyId, &why)) ||
        !createGenealogyDatabase(genealogyId, &why)) {
        if (error)
            *error = why;
        return false;
    }
    if (!databaseIntact(databasePath(genealogyId).string(), &why)) {
        if (error)
            *error = "数据库文件已损坏（" + why +
                     "），为免数据进一步受损，系统不会使用它。"
                     "请用备份替换 " +
                     databasePath(genealogyId).string();
        return false;
    }
    finishInterruptedWork(genealogyId);
    return true;
}

} // namespace store
