#include "store/EntryDeletion.h"

#include "platform/db/Transaction.h"
#include "store/Folders.h"
#include "store/GenealogyRecovery.h"
#include "store/GenealogyStore.h"

#include <system_error>

namespace store
{

namespace fs = std::filesystem;

namespace
{

bool removeIfFile(const fs::path& path, std::vector<fs::path>& removed)
{
    std::error_code ec;
    if (fs::is_regular_file(path, ec) && fs::remove(path, ec)) {
        removed.push_back(path);
        return true;
    }
    return false;
}

// The photo and xc file names of a row.
std::vector<fs::path> memberFiles(const std::string& genealogyId, const std::string& table, int bh,
                                  const std::string& name)
{
    std::vector<fs::path> files;
    if (fs::path photo = photoFileName(genealogyId, table, bh, name); !photo.empty())
        files.push_back(std::move(photo));
    if (fs::path xc = xcFileName(genealogyId, table, bh, name); !xc.empty())
        files.push_back(std::move(xc));
    return files;
}

} // namespace

fs::path xcFileName(const std::string& genealogyId, const std::string& table, int bh,
                    const std::string& name)
{
    const auto path = pathInFolder(genealogyFolder(genealogyId) / "xc",
                                   table + std::to_string(bh) + name + ".exe");
    return path ? *path : fs::path();
}

fs::path epjFileName(const std::string& genealogyId, const std::string& table,
                     const std::string& shownName)
{
    const auto path =
        pathInFolder(genealogyFolder(genealogyId) / "ejp", table + shownName + ".epj");
    return path ? *path : fs::path();
}

std::vector<fs::path> deleteMemberFiles(const std::string& genealogyId, const std::string& table,
                                        int bh, const std::string& name)
{
    std::vector<fs::path> removed;
    for (const fs::path& file : memberFiles(genealogyId, table, bh, name))
        removeIfFile(file, removed);
    return removed;
}

DeletionResult deleteEntry(db::Connection& conn, const std::string& genealogyId,
                           const std::string& table, int bh, EntryKind kind,
                           const std::string& directoryShownName)
{
    DeletionResult out;
    const auto id = volumeIdentifier(table);
    if (!id) {
        out.result = EditResult::failure("卷名无效");
        return out;
    }
    db::Transaction tx(conn);
    if (!tx.ok()) {
        out.result = EditResult::failure(conn.lastError());
        return out;
    }
    const auto row = readRow(conn, table, bh);
    if (!row) {
        out.result = EditResult::failure("记录不存在");
        return out;
    }
    std::vector<VolumeRow> removed;
    if (kind != EntryKind::BiographyEntry)
        removed = descendantsByFbh(conn, table, bh);
    removed.insert(removed.begin(), *row);

    // The files to remove are recorded before the commit: a crash after it
    // leaves the record, and the next open finishes the removals.
    std::vector<RowFile> files;
    for (const VolumeRow& r : removed)
        for (fs::path& p : memberFiles(genealogyId, table, r.bh, r.mz))
            files.push_back({r.bh, r.mz, std::move(p)});
    if (kind == EntryKind::LineageDirectory)
        if (fs::path p = epjFileName(genealogyId, table, directoryShownName); !p.empty())
            files.push_back({row->bh, row->mz, std::move(p)});
    std::string why;
    const fs::path record = recordPendingRemovals(genealogyId, table, files, &why);
    if (record.empty()) {
        out.result = EditResult::failure("无法在宗谱文件夹中记下要删除的文件（" + why +
                                         "），没有删除任何记录。");
        return out;
    }
    auto fail = [&](const std::string& why) {
        std::error_code ec;
        fs::remove(record, ec);
        out.result = EditResult::failure(why);
        return out;
    };

    for (const VolumeRow& r : removed)
        if (!conn.execute("DELETE FROM " + *id + " WHERE bh=?", {sqlNumber(r.bh)})) {
            return fail(conn.lastError());
        }
    if (row->fbh == 0 && !conn.execute("update " + *id + " set sdh=sdh-1 where fbh=0 and sdh>?",
                                       {sqlNumber(row->sdh)}))
        return fail(conn.lastError());
    if (!tx.commit())
        return fail(conn.lastError());

    // The rows are gone for good: now their files, then the record.
    for (const RowFile& f : files)
        removeIfFile(f.file, out.filesDeleted);
    std::error_code ec;
    fs::remove(record, ec);
    out.rowsDeleted = int(removed.size());
    out.result = EditResult::success();
    return out;
}

} // namespace store
