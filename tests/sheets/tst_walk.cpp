/*
 * Checks the generation walk over a volume table. walkDirectoryGenerations goes depth first
 * through the members under one directory row. It reports arriving and leaving at each level and a
 * child count on leaving, and it returns the first generation. makeVolume builds one fixed chart
 * in a genealogy under a temporary ZONGPU_HOME. trace renders the visits as "+bh@level" and
 * "-bh@level#count" so each test compares a single string.
 */
#include "platform/db/Connection.h"
#include "platform/db/Schema.h"
#include "sheets/DirectoryWalk.h"
#include "store/Folders.h"
#include "store/GenealogyStore.h"

#include <QTemporaryDir>
#include <QtTest>

using sheets::MemberVisit;

namespace {

// The genealogy id from which the store derives the database path.
const std::string kId = "湖南长沙张氏宗谱百忍堂";

// Volume 卷零一. Directory 1 "长房" and directory 20 also "长房".
// Under 1: level 1 = 3 (sdh 20) and 2 (sdh 20) and 9 (sdh 19): order 9, 2, 3.
// 2 → 4 → 5 → 6 → 7 → 8 (8 is a sixth generation).
db::Connection makeVolume()
{
    store::createGenealogyDatabase(kId);
    db::Connection conn;
    conn.open(store::databasePath(kId).string());
    conn.execute(db::volumeTableCreateSql("卷零一"));
    // The tuples are (bh, mz, fbh, sdh). The rows with fbh 0 are the two directories, and row 10
    // is row 2's second child.
    const char* rows[] = {"(1,'长房',0,1)",  "(2,'甲',1,20)", "(3,'乙',1,20)", "(9,'丙',1,19)",
                          "(4,'丁',2,21)",   "(5,'戊',4,22)", "(6,'己',5,23)", "(7,'庚',6,24)",
                          "(8,'辛',7,25)",   "(10,'壬',2,21)", "(20,'长房',0,2)", "(21,'癸',20,30)"};
    for (const char* r : rows)
        conn.execute(std::string("insert into 卷零一 (bh,mz,fbh,sdh) values ") + r);
    return conn;
}

// When first is given, it receives the walk's firstGeneration and loses whatever it held.
QString trace(db::Connection& conn, int directory, std::optional<int>* first = nullptr)
{
    QStringList out;
    const sheets::DirectoryWalk walk =
        sheets::walkDirectoryGenerations(conn, "卷零一", directory, [&](const MemberVisit& v) {
            QString s = (v.moment == MemberVisit::Arriving ? QStringLiteral("+") : QStringLiteral("-"))
                        + QString::number(v.row->bh) + QLatin1Char('@') + QString::number(v.level);
            // A leaving with a negative childCount gets no "#" part. In the expected trace that is
            // row 7 at level 5, whose child 8 is never reached.
            if (v.moment == MemberVisit::Leaving && v.childCount >= 0)
                s += QLatin1Char('#') + QString::number(v.childCount);
            out << s;
        });
    if (first)
        *first = walk.firstGeneration;
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestWalk : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

private Q_SLOTS:
    void init() { qputenv("ZONGPU_HOME", m_home.path().toUtf8()); }

    void visitsInOrder()
    {
        db::Connection conn = makeVolume();
        std::optional<int> first;
        // Level-one rows go by sdh and then bh, so row 9 (sdh 19) comes before rows 2 and 3 (both
        // sdh 20). The walk stops at level 5, so row 8 is never visited.
        QCOMPARE(trace(conn, 1, &first),
                 QStringLiteral("+9@1 -9@1#0 "
                                "+2@1 +4@2 +5@3 +6@4 +7@5 -7@5 -6@4#1 -5@3#1 -4@2#1 +10@2 -10@2#0 -2@1#2 "
                                "+3@1 -3@1#0"));
        // 19 is the sdh of row 9, the first level-one row.
        QCOMPARE(first, std::optional<int>(19));
    }

    void sameNameDirectoriesWalkTheirOwn()
    {
        db::Connection conn = makeVolume();
        std::optional<int> first;
        // Directory 20 shares its mz with directory 1, but only its own row 21 is walked, because
        // the directory is chosen by bh.
        QCOMPARE(trace(conn, 20, &first), QStringLiteral("+21@1 -21@1#0"));
        QCOMPARE(first, std::optional<int>(30));
        // Both directories are listed, in bh order, even though their names are the same.
        const auto dirs = sheets::directoryEntries(conn, "卷零一");
        QCOMPARE(int(dirs.size()), 2);
        QCOMPARE(dirs[0].bh, 1);
        QCOMPARE(dirs[1].bh, 20);
        QCOMPARE(QString::fromStdString(dirs[1].name), QStringLiteral("长房"));
    }

    void emptyDirectoriesAndBadTables()
    {
        db::Connection conn = makeVolume();
        std::optional<int> first = 5;
        // Directory 0 has no members, so nothing is visited and first is emptied although it
        // started at 5.
        QCOMPARE(trace(conn, 0, &first), QString());
        QVERIFY(!first.has_value());
        QCOMPARE(trace(conn, 99), QString());
        int visits = 0;
        // A table name that carries a second statement yields no visits at all.
        sheets::walkDirectoryGenerations(conn, "卷零一; drop table 卷零一", 1,
                                         [&](const MemberVisit&) { ++visits; });
        QCOMPARE(visits, 0);
        // 卷目录 gives no directory entries.
        QVERIFY(sheets::directoryEntries(conn, "卷目录").empty());
    }

    void callerGivenFirstLevel()
    {
        db::Connection conn = makeVolume();
        // Only row 5 is handed in as level one. queryChildren supplies each row's children from
        // the table, so the walk goes down 6, 7 and 8 without starting at directory 1.
        std::vector<store::VolumeRow> level1(1);
        level1[0].bh = 5;
        QStringList out;
        sheets::walkGenerations(level1, sheets::queryChildren(conn, "卷零一"),
                                [&](const MemberVisit& v) {
                                    if (v.moment == MemberVisit::Arriving)
                                        out << QString::number(v.row->bh);
                                });
        QCOMPARE(out.join(QLatin1Char(' ')), QStringLiteral("5 6 7 8")); // 8 is level 4 from here
    }
};

QTEST_GUILESS_MAIN(TestWalk)
#include "tst_walk.moc"
