// The main window on a 100,000-member genealogy: opening it (indexes added
// to the file, volume tree filled), choosing the first volume, and expanding
// everything under its largest directory with the tree's "*" key.
// Goal: the expansion under one second.

#include "editor/MainWindow.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "store/ProgramState.h"
#include "support/GenealogyFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <chrono>
#include <cstdio>
#include <vector>

namespace
{

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Rows below directory bh, at any depth.
long long membersUnder(db::Connection& conn, const std::string& table, int bh)
{
    db::Recordset rs;
    rs.bind(conn);
    rs.open("WITH RECURSIVE sub(bh) AS (SELECT ? UNION ALL SELECT t.bh FROM \"" + table +
                "\" t JOIN sub ON t.fbh = sub.bh) SELECT count(*) - 1 FROM sub",
            {db::Value(static_cast<long long>(bh))});
    return rs.integer(0);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("ZONGPU_HOME", home.path().toUtf8());
    QApplication app(argc, argv);

    fixture::GenealogyOptions options;
    options.members = 100000;
    fixture::GenealogyFixture built;
    std::string error;
    auto start = std::chrono::steady_clock::now();
    if (!fixture::buildGenealogy(options, &built, &error)) {
        std::fprintf(stderr, "cannot build the genealogy: %s\n", error.c_str());
        return 1;
    }
    std::printf("built %d members in %d lineage volumes: %.3f s\n", built.members,
                built.lineageVolumes, seconds(start));

    store::resetProgramState();
    store::programState().genealogyId = options.genealogyId;
    start = std::chrono::steady_clock::now();
    editor::MainWindow window;
    const double open = seconds(start);

    auto* volumes = window.findChild<QTreeWidget*>(QStringLiteral("树型框_谱卷目录"));
    auto* content = window.findChild<QTreeWidget*>(QStringLiteral("树型框_卷内容"));
    volumes->setCurrentItem(volumes->topLevelItem(1));
    start = std::chrono::steady_clock::now();
    volumes->setCurrentItem(volumes->topLevelItem(0)); // fills the content tree
    const double volume = seconds(start);

    db::Connection conn;
    conn.open(built.database.string());
    QTreeWidgetItem* largest = nullptr;
    long long members = -1;
    for (int i = 0; i < content->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = content->topLevelItem(i);
        const long long n = membersUnder(conn, store::programState().currentVolume,
                                         item->data(0, Qt::UserRole).toInt());
        if (n > members) {
            members = n;
            largest = item;
        }
    }
    if (!largest) {
        std::fprintf(stderr, "the first volume has no directory\n");
        return 1;
    }
    content->setCurrentItem(largest);

    start = std::chrono::steady_clock::now();
    QKeyEvent star(QEvent::KeyPress, Qt::Key_Asterisk, Qt::NoModifier, QStringLiteral("*"));
    QApplication::sendEvent(content, &star);
    const double expand = seconds(start);

    long long loaded = 0;
    std::vector<QTreeWidgetItem*> pending{largest};
    while (!pending.empty()) {
        QTreeWidgetItem* item = pending.back();
        pending.pop_back();
        for (int i = 0; i < item->childCount(); ++i) {
            ++loaded;
            pending.push_back(item->child(i));
        }
    }
    std::printf("open the main window: %.3f s; choose volume 1: %.4f s\n", open, volume);
    std::printf("expand all under the largest directory (%lld members, %lld tree items): %.3f s "
                "(goal < 1 s)%s\n",
                members, loaded, expand, loaded == members ? "" : " ITEMS MISSING");
    return loaded == members ? 0 : 1;
}
