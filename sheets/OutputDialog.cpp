#include "sheets/OutputDialog.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPointer>

#include <utility>

namespace sheets
{

OutputDialog::OutputDialog(QWidget* parent) : QDialog(parent) {}

OutputDialog::~OutputDialog() = default;

void OutputDialog::runOutput(const std::function<void()>& output)
{
    if (m_working) {
        output();
        return;
    }
    m_working = true;
    QPointer<OutputDialog> self(this);
    try {
        output();
    } catch (...) {
        if (self)
            m_working = false;
        throw;
    }
    if (!self)
        return;
    m_working = false;
    if (const std::optional<int> result = std::exchange(m_closing, std::nullopt))
        done(*result);
    if (std::exchange(m_deleting, false))
        // Once control is back in an event loop, as deleteLater would.
        QMetaObject::invokeMethod(
            this, [this] { delete this; }, Qt::QueuedConnection);
}

void OutputDialog::connectOutputButton(QAbstractButton* button, std::function<void()> output)
{
    connect(button, &QAbstractButton::clicked, this,
            [this, output = std::move(output)] { runOutput(output); });
}

void OutputDialog::done(int result)
{
    if (m_working) {
        m_closing = result;
        return;
    }
    QDialog::done(result);
}

bool OutputDialog::event(QEvent* event)
{
    if (event->type() == QEvent::DeferredDelete && m_working) {
        m_deleting = true;
        return true;
    }
    return QDialog::event(event);
}

} // namespace sheets
