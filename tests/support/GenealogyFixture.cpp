#include "support/GenealogyFixture.h"

#include "platform/db/Connection.h"
#include "platform/db/Schema.h"
#include "platform/db/TableName.h"
#include "platform/db/Transaction.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

namespace fixture {

namespace {

const char* const kGivenFirst[] = {"德", "正", "明", "光", "远", "世", "泽", "长", "承", "嗣",
                                   "永", "宗", "文", "启", "家"};
const char* const kGivenSecond[] = {"华", "林", "才", "贵", "清", "云", "平", "安", "福", "寿",
                                    "春", "秋", "山", "海", "祥", "忠", "礼", "仁", "义", "信",
                                    "英", "兰", "芳", "梅", "桂", "凤", "成", "志", "国", "强"};
const char* const kDirectoryNames[] = {"长房", "二房", "三房", "四房", "五房", "六房",
                                       "七房", "八房", "九房", "十房"};
const char* const kOrder[] = {"长", "次", "三", "四", "五", "六", "七", "八", "九", "十"};

struct Row {
    int bh;
    std::string mz;
    int fbh;
    int zfbh;
    int sdh;
    std::string zhn;
    std::string ph;
    std::string fz;
    std::string js;
};

class Builder
{
public:
    explicit Builder(unsigned seed) : m_rng(seed) {}

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    std::string givenName(int level)
    {
        std::string name = kGivenFirst[(level + m_generationShift) % 15];
        name += kGivenSecond[pick(30)];
        return name;
    }

    // Members of one directory: level 1 under the directory, then children
    // generation by generation, five levels at most.
    void directory(std::vector<Row>& rows, int& nextBh, int dirBh, int count)
    {
        struct Node {
            int bh;
            int level;
            std::string name;
        };
        std::deque<Node> queue;
        int made = 0;
        while (made < count) {
            const int firstLevel = std::max(1, std::min(3, count / 30));
            for (int i = 0; i < firstLevel && made < count; ++i, ++made) {
                Row r{nextBh++, givenName(1), dirBh, dirBh, 20, "子", std::to_string(i + 1),
                      "", ""};
                queue.push_back({r.bh, 1, r.mz});
                rows.push_back(std::move(r));
            }
            while (!queue.empty() && made < count) {
                const Node parent = queue.front();
                queue.pop_front();
                if (parent.level >= 5)
                    continue;
                const int children = 1 + pick(4);
                int sons = 0, daughters = 0;
                for (int c = 0; c < children && made < count; ++c, ++made) {
                    const bool son = pick(5) != 0;
                    const int order = son ? sons++ : daughters++;
                    Row r{nextBh++,
                          givenName(parent.level + 1),
                          parent.bh,
                          parent.bh,
                          20 + parent.level,
                          son ? "子" : "女",
                          std::to_string(order + 1),
                          parent.name + kOrder[std::min(order, 9)] + (son ? "子" : "女"),
                          pick(3) == 0 ? "生于19491001，卒于19871230。一生勤俭。" : ""};
                    queue.push_back({r.bh, parent.level + 1, r.mz});
                    rows.push_back(std::move(r));
                }
            }
        }
    }

    int m_generationShift = 0;

private:
    std::mt19937 m_rng;
};

bool insertRows(db::Connection& conn, const std::string& table, const std::vector<Row>& rows,
                std::string* error)
{
    const std::string sql = "INSERT INTO " + *db::tableIdentifier(table)
                            + " (bh,mz,fbh,zfbh,sdh,zhn,ph,fz,js,zf,li,zz,xc)"
                              " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)";
    for (const Row& r : rows) {
        if (!conn.execute(sql, {db::Value(static_cast<long long>(r.bh)), db::Value(r.mz),
                                db::Value(static_cast<long long>(r.fbh)),
                                db::Value(static_cast<long long>(r.zfbh)),
                                db::Value(static_cast<long long>(r.sdh)), db::Value(r.zhn),
                                db::Value(r.ph), db::Value(r.fz), db::Value(r.js),
                                db::Value(std::string("1")), db::Value(std::string()),
                                db::Value(std::string()), db::Value(std::string("0"))})) {
            if (error)
                *error = conn.lastError();
            return false;
        }
    }
    return true;
}

} // namespace

bool buildGenealogy(const GenealogyOptions& options, GenealogyFixture* out, std::string* error)
{
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (std::filesystem::exists(store::databasePath(options.genealogyId)))
        return fail("the database exists already");
    if (!store::createGenealogyDatabase(options.genealogyId, error))
        return false;

    const int needed = (options.members + kMaxMembersPerVolume - 1) / kMaxMembersPerVolume;
    const int lineage = std::max(options.lineageVolumes, needed);
    const int volumes = lineage + options.biographyVolumes;
    if (volumes > 99)
        return fail("more than 99 volumes");
    const int dirsPerVolume = std::max(1, options.directoriesPerVolume);

    db::Connection conn;
    if (!conn.open(store::databasePath(options.genealogyId).string()))
        return fail(conn.lastError());
    db::Transaction tx(conn);
    if (!tx.ok())
        return fail(conn.lastError());

    Builder builder(options.seed);
    int membersLeft = options.members;
    int directories = 0;
    for (int v = 1; v <= volumes; ++v) {
        const std::string table = store::volumeTableName(v);
        const bool isLineage = v <= lineage;
        if (!conn.execute(db::volumeTableCreateSql(table)))
            return fail(conn.lastError());
        // The parent indexes the program adds when it opens the file.
        for (const std::string& sql : db::volumeTableIndexSql(table))
            if (!conn.execute(sql))
                return fail(conn.lastError());
        if (!conn.execute("INSERT INTO 卷目录 (bh,mz,sdh,nx,js) VALUES (?,?,?,?,?)",
                             {db::Value(static_cast<long long>(v)), db::Value(table),
                              db::Value(static_cast<long long>(v)),
                              db::Value(std::string(isLineage ? "世系" : "传记")),
                              db::Value(std::string())}))
            return fail(conn.lastError());

        std::vector<Row> rows;
        int nextBh = 1;
        if (isLineage) {
            const int volumesLeft = lineage - v + 1;
            const int share = (membersLeft + volumesLeft - 1) / volumesLeft;
            membersLeft -= share;
            for (int d = 0; d < dirsPerVolume; ++d) {
                const int dirBh = nextBh++;
                rows.push_back({dirBh, kDirectoryNames[d % 10], 0, 0, d + 1, "", "", "", ""});
                ++directories;
                const int count = share / dirsPerVolume + (d < share % dirsPerVolume ? 1 : 0);
                builder.m_generationShift = d;
                builder.directory(rows, nextBh, dirBh, count);
            }
        } else {
            for (int e = 0; e < options.entriesPerBiographyVolume; ++e)
                rows.push_back({nextBh++, builder.givenName(1), 0, 0, e + 1, "", "", "",
                                "生于19200315，卒于19990101。" + std::string("勤劳一生，教子有方。")});
        }
        if (!insertRows(conn, table, rows, error))
            return false;
    }
    if (!tx.commit())
        return fail(conn.lastError());

    if (out) {
        out->folder = store::genealogyFolder(options.genealogyId);
        out->database = store::databasePath(options.genealogyId);
        out->lineageVolumes = lineage;
        out->members = options.members;
        out->directories = directories;
    }
    return true;
}

} // namespace fixture
