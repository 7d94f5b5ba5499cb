#pragma once

// Finding and choosing things in the main window's trees, for the tests.

#include <QAction>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWidget>

namespace mainwindowtest {

// Chooses `action` the way a user does: a click on the menu's title in the
// menu bar, then on the item from the running event loop, so the menu bar
// and the menu are still at work while the command runs.
inline void chooseFromMenu(QMenu* menu, QAction* action)
{
    QVERIFY(menu && action && menu->actions().contains(action));
    auto* bar = qobject_cast<QMenuBar*>(menu->parentWidget());
    QVERIFY(bar);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    const QPoint item = menu->actionGeometry(action).center();
    QEventLoop loop;
    QTimer::singleShot(0, menu,
                       [menu, item] { QTest::mouseClick(menu, Qt::LeftButton, {}, item); });
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// Clicks the toolbar button of `action`.
inline void clickToolButton(QToolBar* toolbar, QAction* action)
{
    QWidget* button = toolbar->widgetForAction(action);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

inline QTreeWidget* tree(QWidget* w, const char* name)
{
    return w->findChild<QTreeWidget*>(QString::fromUtf8(name));
}

inline void selectVolume(QWidget* w, int index)
{
    QTreeWidget* volumes = tree(w, "树型框_谱卷目录");
    volumes->setCurrentItem(volumes->topLevelItem(index));
}

// The first content item with this text, loaded items only.
inline QTreeWidgetItem* contentItem(QWidget* w, const QString& text)
{
    const QList<QTreeWidgetItem*> found =
        tree(w, "树型框_卷内容")->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

inline void selectRow(QWidget* w, const QString& text)
{
    QTreeWidgetItem* item = contentItem(w, text);
    QVERIFY2(item, qPrintable(text));
    tree(w, "树型框_卷内容")->setCurrentItem(item);
}

// Texts of the content tree's top-level items (the directories), in order.
inline QStringList roots(QWidget* w)
{
    QStringList out;
    QTreeWidget* t = tree(w, "树型框_卷内容");
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        out << t->topLevelItem(i)->text(0);
    return out;
}

} // namespace mainwindowtest
