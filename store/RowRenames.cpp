#include "store/RowRenames.h"

#include "platform/db/Transaction.h"
#include "store/Folders.h"
#include "store/GenealogyRecovery.h"
#include "store/GenealogyStore.h"
#include "store/PhotoFiles.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace store
{

namespace fs = std::filesystem;
using testing::RenameStop;

namespace
{

RenameStop stopAt = RenameStop::None;

const std::string kUnchanged = "，记录未作任何修改。";

} // namespace

void testing::setRenameStop(RenameStop stop)
{
    stopAt = stop;
}

EditResult storeNameWithPhoto(db::Connection& conn, const std::string& genealogyId,
                              const std::string& table, int bh, const std::string& oldName,
                              const std::string& newName, const std::function<bool()>& write)
{
    const bool moves = oldName != newName && hasPhoto(genealogyId, table, bh, oldName);
    const fs::path from = photoFileName(genealogyId, table, bh, oldName);
    const fs::path to = photoFileName(genealogyId, table, bh, newName);
    fs::path record;
    std::error_code ec;
    if (moves) {
        if (to.empty())
            return EditResult::failure("新名字不能用作照片文件名" + kUnchanged);
        if (fs::exists(fs::symlink_status(to, ec)))
            return EditResult::failure("照片文件“" + to.filename().string() + "”已存在" +
                                       kUnchanged);
        std::string why;
        record = recordPendingRename(genealogyId, table, bh, oldName, newName, &why);
        if (record.empty())
            return EditResult::failure("无法在宗谱文件夹中记下照片改名（" + why + "）" +
                                       kUnchanged);
        if (stopAt == RenameStop::AfterRecord)
            return EditResult::failure("已中止");
    }
    auto dropRecord = [&] {
        if (!record.empty())
            fs::remove(record, ec);
    };
    db::Transaction tx(conn);
    if (!tx.ok() || !write()) {
        const std::string why = conn.lastError();
        dropRecord();
        return EditResult::failure("数据库拒绝了这条记录：" + why);
    }
    if (moves) {
        // rename(2) and not fs::rename: errno gives the reason.
        if (std::rename(from.c_str(), to.c_str()) != 0) {
            const std::string why = fileProblem(errno);
            dropRecord();
            return EditResult::failure("照片文件无法改名（" + why + "）" + kUnchanged);
        }
        if (stopAt == RenameStop::AfterPhotoRename)
            return EditResult::failure("已中止");
    }
    if (!tx.commit()) {
        const std::string why = conn.lastError();
        // The record stays when the photo cannot go back: the next open
        // gives it the old name.
        if (!moves || std::rename(to.c_str(), from.c_str()) == 0)
            dropRecord();
        return EditResult::failure("数据库拒绝了这条记录：" + why);
    }
    if (stopAt == RenameStop::AfterCommit)
        return EditResult::success();
    dropRecord();
    return EditResult::success();
}

} // namespace store
