#pragma once

// Finding and choosing things in the main window's trees, for the tests.

#include <QString>
#include <QStringList>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>

namespace mainwindowtest {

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
