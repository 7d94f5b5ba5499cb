// A biography volume read from its table: entries in position order with
// their texts as stored, and the refusal of a table that is no volume.
#include "biographies/BiographyExport.h"
#include "platform/db/Connection.h"
#include "store/Folders.h"
#include "support/GenealogyFixture.h"
#include "support/TestHome.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace biographies;

// Each test starts from a fresh home and a newly built genealogy with one biography volume, so
// edits made by one test never reach the next.
class TestBiographyVolume : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    // Opened in init on the new genealogy's database and closed in cleanup; the tests change the
    // volume through it before reading it back.
    db::Connection m_conn;

  private Q_SLOTS:
    void init()
    {
        testsupport::useFreshHome(m_home);
        fixture::GenealogyOptions options;
        options.biographyVolumes = 1; // 卷零二, entries 1 to 5
        QVERIFY(fixture::buildGenealogy(options, nullptr));
        QVERIFY(m_conn.open(store::databasePath(options.genealogyId).string()));
    }
    void cleanup() { m_conn.close(); }

    // The case below gives entry 4 position 1, entry 2 position 2, entries 1 and 5 position 3, and
    // entry 3 position 4; with the tie ordered by number, 1 before 5, the expected order is 4, 2,
    // 1, 5, 3.
    void entriesComeInPositionOrder()
    {
        // Positions against the numbers: 1 and 5 share one, 3 comes last.
        QVERIFY(m_conn.execute("update 卷零二 set sdh = case bh when 4 then 1 when 2 then 2 "
                               "when 3 then 4 else 3 end"));
        // Holds a character outside the basic plane and a CRLF break, so a round trip shows the
        // text coming back byte for byte.
        const std::string text = "公讳𠀋明，字子昭。\r\n子三：德明、德亮、德光。";
        QVERIFY(m_conn.execute("update 卷零二 set js=? where bh=1", {db::Value(text)}));
        // A null text must come back as an empty string, while the photo flag is read as stored.
        QVERIFY(m_conn.execute("update 卷零二 set js=null, xc='1' where bh=5"));
        // The description is the 卷目录 row whose mz names the volume.
        QVERIFY(m_conn.execute("update 卷目录 set js='民国以来诸公传' where mz='卷零二'"));
        std::vector<BiographyEntry> entries;
        std::string description, error;
        QVERIFY(readBiographyVolume(m_conn, "卷零二", &entries, &description, &error));
        QCOMPARE(description, std::string("民国以来诸公传"));
        std::vector<int> order;
        for (const BiographyEntry& e : entries)
            order.push_back(e.bh);
        QCOMPARE(order, (std::vector<int>{4, 2, 1, 5, 3}));
        // Index 2 of the order is entry 1, and index 3 is entry 5.
        QCOMPARE(entries[2].js, text);
        QVERIFY(!entries[2].mz.empty());
        QVERIFY(entries[3].js.empty());
        QCOMPARE(entries[3].xc, std::string("1"));
        QVERIFY(entries[0].xc != "1");
    }

    // Positions left empty, repeated or below zero come as SQLite orders
    // them: empty first, then by position, each run by number.
    void entriesComeInOrderWithEmptyAndRepeatedPositions()
    {
        // Entries 3 and 5 get null, entry 2 gets -1, and entries 1 and 4 both get 2; this gives 3,
        // 5 (empty), then 2, then 1, 4.
        QVERIFY(m_conn.execute("update 卷零二 set sdh = case bh when 1 then 2 when 2 then -1 "
                               "when 3 then null when 4 then 2 else null end"));
        std::vector<BiographyEntry> entries;
        std::string description, error;
        QVERIFY(readBiographyVolume(m_conn, "卷零二", &entries, &description, &error));
        std::vector<int> order;
        for (const BiographyEntry& e : entries)
            order.push_back(e.bh);
        QCOMPARE(order, (std::vector<int>{3, 5, 2, 1, 4}));
    }

    void aTableThatIsNoVolumeIsRefused()
    {
        // The output vector already holds an entry, so the refusal is exercised with prior data
        // present.
        std::vector<BiographyEntry> entries{{7, "德明", "传", ""}};
        std::string description, error;
        QVERIFY(!readBiographyVolume(m_conn, "卷目录", &entries, &description, &error));
        // 卷目录 exists as a table but is not a volume name, and the message quotes the name given.
        QCOMPARE(error, std::string("“卷目录”不是卷表名"));
        QVERIFY(m_conn.execute("drop table 卷零二"));
        // Cleared so that a non-empty error can only come from the second call, on a volume whose
        // table is gone.
        error.clear();
        QVERIFY(!readBiographyVolume(m_conn, "卷零二", &entries, &description, &error));
        QVERIFY(!error.empty());
    }
};

// No GUI application is needed, since only the database is read.
QTEST_GUILESS_MAIN(TestBiographyVolume)
#include "tst_biographyvolume.moc"
