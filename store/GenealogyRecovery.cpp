#include "store/GenealogyRecovery.h"

#include "platform/db/Compaction.h"
#include "platform/db/Connection.h"
#include "platform/db/LeftoverFiles.h"
#include "platform/db/Recordset.h"
#include "platform/text/ChineseScript.h"
#include "platform/text/SmallFile.h"
#include "store/EntryDeletion.h"
#include "store/Folders.h"
#include "store/GenealogyLock.h"
#include "store/GenealogyStore.h"
#include "store/PhotoFiles.h"
#include "store/VolumeRows.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>
#include <string_view>
#include <system_error>

namespace store
{

namespace fs = std::filesystem;

namespace
{

const std::string kRecordPrefix = ".removals-";
const std::string kRenamePrefix = ".rename-";
const std::string kRecordEnd = "end\n"; // the last line of a complete record

// A stored name has at most 50 characters of at most 4 bytes.
constexpr std::size_t kMaxNameBytes = 50 * 4;
// The largest records the program writes: a rename names one row; a removal
// lists the photo and xc files of at most every row of a volume (row numbers
// are smallints), with one line each, and a directory's epj file.
constexpr std::size_t kMaxRenameBytes = 64 * 1024;
constexpr std::size_t kMaxRemovalLines = 2 * 65536 + 1;
constexpr std::size_t kMaxRemovalLineBytes = 2048;
constexpr std::size_t kMaxRemovalsBytes = kMaxRemovalLines * 512;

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
// cut short.
std::optional<std::string_view> completeRecord(std::string_view content)
{
    if (content.size() < kRecordEnd.size() ||
        content.substr(content.size() - kRecordEnd.size()) != kRecordEnd)
        return std::nullopt;
    return content.substr(0, content.size() - kRecordEnd.size());
}

bool startsWith(const fs::path& file, const std::string& prefix)
{
    return file.filename().string().compare(0, prefix.size(), prefix) == 0;
}

// The content of the entry at a record's name when it is a record this
// program can read: a regular file, no link, of at most maxBytes, opened
// without blocking. Otherwise nothing, and what it is in *why (empty when it
// is gone).
std::optional<std::string> readRecord(const fs::path& record, std::size_t maxBytes,
                                      std::string* why)
{
    text::SmallFile file = text::readSmallRegularFile(record, maxBytes, text::Links::Refuse);
    switch (file.status) {
    case text::SmallFileStatus::Read:
        return std::move(file.content);
    case text::SmallFileStatus::Missing:
        why->clear();
        break;
    case text::SmallFileStatus::Link:
        *why = "是一个符号链接";
        break;
    case text::SmallFileStatus::NotRegular:
        *why = file.folder ? "是一个文件夹" : "不是普通文件";
        break;
    case text::SmallFileStatus::TooLarge:
        *why = "大于" + std::to_string(maxBytes / 1024) + " KB，不是本程序写下的记录";
        break;
    case text::SmallFileStatus::Unreadable:
        *why = "无法读取（" +
               (file.error == EACCES ? std::string("没有读取权限") : fileProblem(file.error)) +
               "）";
        break;
    }
    return std::nullopt;
}

// Moves an entry that is no record out of the records' way, under a name
// the start does not look at; its new path, or empty when it stays.
fs::path moveAside(const fs::path& record)
{
    for (int i = 0; i < 100; ++i) {
        const fs::path to =
            record.parent_path() /
            ("已搁置" + (i > 0 ? std::to_string(i) : std::string()) + record.filename().string());
        // The entry itself is renamed, a link included; nothing is replaced.
        if (::renameat2(AT_FDCWD, record.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return to;
        if (errno != EEXIST)
            break;
    }
    return {};
}

// Number, name and parent of every row of a volume table; nothing when it
// cannot be read.
struct RowName {
    int bh = 0;
    std::string mz;
    bool directory = false;
};

std::optional<std::vector<RowName>> rowNames(db::Connection& conn, const std::string& identifier)
{
    db::Recordset rs;
    rs.bind(conn);
    if (!rs.open("select bh,mz,fbh from " + identifier))
        return std::nullopt;
    std::vector<RowName> rows;
    rows.reserve(std::size_t(rs.recordCount()));
    for (int i = 0; i < rs.recordCount(); ++i, rs.moveNext())
        rows.push_back({int(rs.integer(0)), rs.text(1), rs.integer(2) == 0});
    return rows;
}

// The epj files a directory named `name` may have: under the name as stored
// and as the tree shows it in either text mode.
std::vector<fs::path> epjFiles(const std::string& genealogyId, const std::string& table,
                               const std::string& name)
{
    std::vector<fs::path> files;
    for (const std::string& shown :
         {name, text::convertToTraditional(name), text::convertToSimplified(name)})
        if (fs::path file = epjFileName(genealogyId, table, shown); !file.empty())
            files.push_back(std::move(file));
    return files;
}

bool finishRename(const std::string& genealogyId, const fs::path& record,
                  const std::string& content)
{
    std::error_code ec;
    // A record cut short was written before its transaction began: the row
    // and the photo still carry the old name.
    const auto complete = completeRecord(content);
    const std::vector<std::string> f =
        complete ? fields(std::string(complete->substr(0, complete->find('\n'))))
                 : std::vector<std::string>{};
    const auto bh = f.size() == 4 ? parseSmallInt(f[1]) : std::nullopt;
    const auto id = f.size() == 4 ? volumeIdentifier(f[0]) : std::nullopt;
    if (!bh || !id || f[2].size() > kMaxNameBytes || f[3].size() > kMaxNameBytes) {
        fs::remove(record, ec);
        return true;
    }
    const std::string& table = f[0];
    db::Connection conn;
    if (!conn.open(databasePath(genealogyId).string()))
        return false;
    const auto rows = rowNames(conn, *id);
    if (!rows)
        return false;
    const auto row =
        std::find_if(rows->begin(), rows->end(), [&](const RowName& r) { return r.bh == *bh; });
    // The photo takes the name the row has now: the new one when the
    // transaction committed, the old one when it did not.
    if (row != rows->end() && (row->mz == f[2] || row->mz == f[3])) {
        const std::string& current = row->mz;
        const std::string& other = current == f[3] ? f[2] : f[3];
        const fs::path from = photoFileName(genealogyId, table, *bh, other);
        const fs::path to = photoFileName(genealogyId, table, *bh, current);
        // Names that run into the row number give one file name to two rows
        // ("2" + "0光福" and "20" + "光福"): another row's photo is never moved.
        const bool anotherRows = std::any_of(rows->begin(), rows->end(), [&](const RowName& r) {
            if (r.bh == *bh)
                return false;
            const fs::path photo = photoFileName(genealogyId, table, r.bh, r.mz);
            return photo == from || photo == to;
        });
        if (!from.empty() && !to.empty() && from != to && !anotherRows &&
            !hasPhoto(genealogyId, table, *bh, current) &&
            hasPhoto(genealogyId, table, *bh, other)) {
            fs::rename(from, to, ec);
            if (ec)
                return false;
            flushFolder(to.parent_path());
        }
    }
    fs::remove(record, ec);
    return true;
}

bool finishRemovals(const std::string& genealogyId, const fs::path& record,
                    const std::string& content)
{
    const fs::path folder = genealogyFolder(genealogyId);
    std::error_code ec;
    // A record cut short was never complete, so its delete never committed:
    // every row is still there and nothing is to be removed.
    const auto complete = completeRecord(content);
    std::string_view rest = complete.value_or(std::string_view());
    auto nextLine = [&rest] {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        return line;
    };
    const std::string table = fields(std::string(nextLine())).front();
    const auto id = volumeIdentifier(table);
    if (!complete || !id) {
        fs::remove(record, ec);
        return true;
    }
    db::Connection conn;
    if (!conn.open(databasePath(genealogyId).string()))
        return false;
    const auto rows = rowNames(conn, *id);
    if (!rows)
        return false;
    // A file is removed only when it is the photo, xc or epj file of the row
    // the line names (number and name) and that row is gone, and no row of
    // the table as it stands has that file.
    std::set<int> numbers;
    for (const RowName& r : *rows)
        numbers.insert(r.bh);
    // The files the rows as they stand have, made when first needed: most
    // listed files (xc files above all) do not exist.
    std::set<fs::path> kept;
    bool keptMade = false;
    auto keptByARow = [&](const fs::path& file) {
        if (!keptMade)
            for (const RowName& r : *rows) {
                kept.insert(photoFileName(genealogyId, table, r.bh, r.mz));
                kept.insert(xcFileName(genealogyId, table, r.bh, r.mz));
                if (r.directory)
                    for (fs::path& epj : epjFiles(genealogyId, table, r.mz))
                        kept.insert(std::move(epj));
            }
        keptMade = true;
        return kept.count(file) > 0;
    };
    const fs::path base = folder.lexically_normal();
    for (std::size_t lines = 0; !rest.empty() && lines < kMaxRemovalLines; ++lines) {
        const std::string_view line = nextLine();
        if (line.size() > kMaxRemovalLineBytes)
            continue;
        const std::vector<std::string> f = fields(std::string(line));
        const auto bh = f.size() == 3 ? parseSmallInt(f[0]) : std::nullopt;
        if (!bh || numbers.count(*bh) || f[1].size() > kMaxNameBytes)
            continue; // the row is still there: the delete never committed
        const fs::path listed = (base / f[2]).lexically_normal();
        if (!fs::exists(fs::symlink_status(listed, ec)))
            continue;
        const fs::path sub = listed.parent_path().lexically_relative(base);
        std::vector<fs::path> rowFiles;
        if (sub == "xp")
            rowFiles = {photoFileName(genealogyId, table, *bh, f[1])};
        else if (sub == "xc")
            rowFiles = {xcFileName(genealogyId, table, *bh, f[1])};
        else if (sub == "ejp")
            rowFiles = epjFiles(genealogyId, table, f[1]);
        if (std::find(rowFiles.begin(), rowFiles.end(), listed) == rowFiles.end() ||
            keptByARow(listed))
            continue;
        fs::remove(listed, ec);
    }
    fs::remove(record, ec);
    return true;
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
    const std::string text = escaped(table) + "\t" + std::to_string(bh) + "\t" + escaped(oldName) +
                             "\t" + escaped(newName) + "\n";
    return writeRecord(genealogyFolder(genealogyId), kRenamePrefix, text + kRecordEnd, error);
}

int finishInterruptedWork(const std::string& genealogyId, std::vector<SetAsideRecord>* setAside)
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
        const bool rename = startsWith(record, kRenamePrefix);
        std::string why;
        const auto content = readRecord(record, rename ? kMaxRenameBytes : kMaxRemovalsBytes, &why);
        if (content && rename)
            finishRename(genealogyId, record, *content);
        else if (content)
            finishRemovals(genealogyId, record, *content);
        else if (!why.empty() && setAside)
            setAside->push_back({record, moveAside(record), why});
        else if (!why.empty())
            moveAside(record);
    }
    return removed;
}

bool prepareGenealogy(const std::string& genealogyId, std::string* error,
                      std::vector<SetAsideRecord>* setAside)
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
    finishInterruptedWork(genealogyId, setAside);
    return true;
}

} // namespace store
