#include "store/EntryDeletion.h"

#include "platform/db/Transaction.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"

#include <system_error>

namespace store {

namespace fs = std::filesystem;

namespace {

bool removeIfFile(const std::optional<fs::path>& path, std::vector<fs::path>& removed)
{
    std::error_code ec;
    if (path && fs::is_regular_file(*path, ec) && fs::remove(*path, ec)) {
        removed.push_back(*path);
        return true;
    }
    return false;
}

} // namespace

std::vector<fs::path> deleteMemberFiles(const std::string& genealogyId, const std::string& table,
                                        int bh, const std::string& name)
{
    std::vector<fs::path> removed;
    const fs::path photo = photoFileName(genealogyId, table, bh, name);
    removeIfFile(photo.empty() ? std::nullopt : std::optional<fs::path>(photo), removed);
    removeIfFile(pathInFolder(genealogyFolder(genealogyId) / "xc",
                              table + std::to_string(bh) + name + ".exe"),
                 removed);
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

    for (const VolumeRow& r : removed)
        if (!conn.execute("DELETE FROM " + *id + " WHERE bh=?", {sqlNumber(r.bh)})) {
            out.result = EditResult::failure(conn.lastError());
            return out;
        }
    if (row->fbh == 0
        && !conn.execute("update " + *id + " set sdh=sdh-1 where fbh=0 and sdh>?",
                         {sqlNumber(row->sdh)})) {
        out.result = EditResult::failure(conn.lastError());
        return out;
    }
    if (!tx.commit()) {
        out.result = EditResult::failure(conn.lastError());
        return out;
    }

    // The rows are gone for good: now their files.
    for (const VolumeRow& r : removed)
        for (fs::path& p : deleteMemberFiles(genealogyId, table, r.bh, r.mz))
            out.filesDeleted.push_back(std::move(p));
    if (kind == EntryKind::LineageDirectory)
        removeIfFile(pathInFolder(genealogyFolder(genealogyId) / "ejp",
                                  table + directoryShownName + ".epj"),
                     out.filesDeleted);
    out.rowsDeleted = int(removed.size());
    out.result = EditResult::success();
    return out;
}

} // namespace store
