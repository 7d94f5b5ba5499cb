#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "store/Folders.h"
#include "support/GenealogyFixture.h"

#include <QTemporaryDir>
#include <QtTest>
#include <map>

namespace {

// Depth of every member below its directory (1 = first level), by bh.
std::map<long long, int> depths(db::Connection& conn, const std::string& table)
{
    db::Recordset rs;
    rs.bind(conn);
    rs.open("select bh, fbh from \"" + table + "\" order by bh");
    std::map<long long, long long> parent;
    for (int i = 1; i <= rs.recordCount(); ++i, rs.moveNext())
        parent[rs.integer("bh")] = rs.integer("fbh");
    std::map<long long, int> depth;
    for (const auto& [bh, fbh] : parent) {
        int d = 0;
        for (long long p = bh; parent.at(p) != 0; p = parent.at(p))
            ++d;
        depth[bh] = d;
    }
    return depth;
}

std::string dump(const std::filesystem::path& database)
{
    db::Connection conn;
    conn.open(database.string());
    db::Recordset rs;
    rs.bind(conn);
    rs.open("select bh, mz, fbh, zfbh, sdh, zhn, ph, fz from \"卷零一\" order by bh");
    std::string all;
    for (int i = 1; i <= rs.recordCount(); ++i, rs.moveNext())
        for (int c = 0; c < rs.columnCount(); ++c)
            all += rs.text(c) + "|";
    return all;
}

} // namespace

class TestFixture : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void buildsFiveGenerations()
    {
        QTemporaryDir home;
        qputenv("ZONGPU_HOME", home.path().toUtf8());
        fixture::GenealogyOptions options;
        options.lineageVolumes = 2;
        options.biographyVolumes = 1;
        options.directoriesPerVolume = 3;
        options.members = 400;
        fixture::GenealogyFixture made;
        std::string error;
        QVERIFY2(fixture::buildGenealogy(options, &made, &error), error.c_str());
        QCOMPARE(made.directories, 6);

        db::Connection conn;
        QVERIFY(conn.open(made.database.string()));
        db::Recordset rs;
        rs.bind(conn);
        QVERIFY(rs.open("select bh, mz, nx from 卷目录 order by bh"));
        QCOMPARE(rs.recordCount(), 3);
        rs.moveNext();
        rs.moveNext();
        QCOMPARE(QString::fromStdString(rs.text("nx")), QStringLiteral("传记"));

        int members = 0;
        for (const char* table : {"卷零一", "卷零二"}) {
            const auto d = depths(conn, table);
            for (const auto& [bh, depth] : d) {
                QVERIFY(depth <= 5);
                members += depth > 0 ? 1 : 0;
            }
            QVERIFY(std::any_of(d.begin(), d.end(), [](auto& p) { return p.second == 5; }));
            QVERIFY(rs.open("select sdh from \"" + std::string(table)
                            + "\" where fbh = 0 order by sdh"));
            for (int i = 1; i <= rs.recordCount(); ++i, rs.moveNext())
                QCOMPARE(rs.integer(0), (long long)i);
        }
        QCOMPARE(members, 400);
        // True fathers as the program records them: a member's zfbh is its
        // fbh, a directory's 0; and the parent indexes it adds at open.
        QVERIFY(rs.open("select count(*) from 卷零一 where zfbh <> fbh"));
        QCOMPARE(rs.integer(0), 0LL);
        QVERIFY(rs.open("select count(*) from sqlite_master where type = 'index' and "
                        "tbl_name = '卷零一' and name like '%fbh'"));
        QCOMPARE(rs.integer(0), 2LL);
        QVERIFY(rs.open("select count(*) from 卷零三 where fbh = 0"));
        QCOMPARE(rs.integer(0), 5LL);
    }

    void sameSeedSameDatabase()
    {
        QTemporaryDir a, b;
        fixture::GenealogyOptions options;
        options.members = 120;
        options.seed = 7;
        fixture::GenealogyFixture fa, fb;
        qputenv("ZONGPU_HOME", a.path().toUtf8());
        QVERIFY(fixture::buildGenealogy(options, &fa));
        qputenv("ZONGPU_HOME", b.path().toUtf8());
        QVERIFY(fixture::buildGenealogy(options, &fb));
        QCOMPARE(dump(fa.database), dump(fb.database));
        options.seed = 8;
        QVERIFY(!fixture::buildGenealogy(options, &fb)); // exists already
        options.genealogyId = "另一宗谱某氏宗谱某某堂";
        QVERIFY(fixture::buildGenealogy(options, &fb));
        QVERIFY(dump(fa.database) != dump(fb.database));
    }

    void largeGenealogiesSpreadOverVolumes()
    {
        QTemporaryDir home;
        qputenv("ZONGPU_HOME", home.path().toUtf8());
        fixture::GenealogyOptions options;
        options.members = fixture::kMaxMembersPerVolume + 10;
        fixture::GenealogyFixture made;
        QVERIFY(fixture::buildGenealogy(options, &made));
        QCOMPARE(made.lineageVolumes, 2);
    }
};

QTEST_GUILESS_MAIN(TestFixture)
#include "tst_fixture.moc"
