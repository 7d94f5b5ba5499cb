#include "charts/ChildGroups.h"

#include <QtTest>

#include <vector>

using charts::ChildGroups;

class TestChildGroups : public QObject
{
    Q_OBJECT

  private:
    static std::vector<int> take(ChildGroups& groups, int parent)
    {
        const auto rows = groups.take(parent);
        return {rows.begin(), rows.end()};
    }

  private Q_SLOTS:
    // Rows 0..5 with parents 7, 3, 7, 0, 3, 7: each group in the given order.
    void groupsKeepTheirOrder()
    {
        ChildGroups groups({7, 3, 7, 0, 3, 7});
        QCOMPARE(take(groups, 7), (std::vector<int>{0, 2, 5}));
        QCOMPARE(take(groups, 3), (std::vector<int>{1, 4}));
        QCOMPARE(take(groups, 0), (std::vector<int>{3}));
        QVERIFY(take(groups, 5).empty());
        QVERIFY(take(groups, -1).empty());
    }

    // A walk has each group once, as a loop of parents comes back to it;
    // the next walk has it again.
    void aGroupOnceEachWalk()
    {
        ChildGroups groups({2, 1, 1});
        QCOMPARE(take(groups, 1), (std::vector<int>{1, 2}));
        QCOMPARE(take(groups, 2), (std::vector<int>{0}));
        QVERIFY(take(groups, 1).empty());
        QVERIFY(take(groups, 2).empty());
        groups.startWalk();
        QCOMPARE(take(groups, 2), (std::vector<int>{0}));
        QCOMPARE(take(groups, 1), (std::vector<int>{1, 2}));
    }

    void noRowsNoGroups()
    {
        ChildGroups none;
        QVERIFY(none.take(0).empty());
        ChildGroups empty(std::vector<int>{});
        empty.startWalk();
        QVERIFY(empty.take(1).empty());
    }
};

QTEST_APPLESS_MAIN(TestChildGroups)
#include "tst_childgroups.moc"
