#pragma once

// Controls of a window found by their objectName, and used as a user uses them.

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QWidget>

namespace testsupport
{

// The control of type T named `name` inside `w`, or nullptr.
template <typename T> T* control(QWidget* w, const char* name)
{
    return w->findChild<T*>(QString::fromUtf8(name));
}

inline QLineEdit* edit(QWidget* w, const char* name)
{
    return control<QLineEdit>(w, name);
}

inline QPushButton* button(QWidget* w, const char* name)
{
    return control<QPushButton>(w, name);
}

inline QComboBox* combo(QWidget* w, const char* name)
{
    return control<QComboBox>(w, name);
}

inline void click(QWidget* w, const char* name)
{
    button(w, name)->click();
}

// Clicks the dialog's button `name` when it is there and enabled, and gives
// the dialog's result then; QDialog::Rejected otherwise.
inline int clickDialogButton(QDialog* d, const QString& name)
{
    auto* pressed = d->findChild<QPushButton*>(name);
    if (!pressed || !pressed->isEnabled())
        return int(QDialog::Rejected);
    pressed->click();
    return d->result();
}

// Chooses a listed item: the index set, then `activated`, as a click sends it.
inline void choose(QComboBox* box, const QString& item)
{
    const int index = box->findText(item);
    QVERIFY(index >= 0);
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

} // namespace testsupport
