#pragma once

#include "platform/ui/DialogService.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class QPrinter;

namespace ui {

// A dialog service for tests: answers from a script, in order, and records
// everything that was shown. Installs itself for its lifetime.
class ScriptedDialogService : public DialogService
{
public:
    struct Shown {
        QString kind;  // "message", "input", "file", "font", "preview", "dialog"
        QString text;  // message text, prompt, caption or window title
        QString title; // title as shown (the default caption when none was given)
        int flags = 0;
    };

    ScriptedDialogService();
    ~ScriptedDialogService() override;

    // Answers, consumed in order by the next interaction of any kind.
    // A message takes an int (button index); input a QString (a null QVariant
    // cancels); file a QString ("" cancels); font a QFont (null cancels).
    // With no answer left: messages press button 0, everything else cancels.
    // An answer of another type than the box takes, and answers never used,
    // are reported as warnings.
    void answer(const QVariant& value) { m_answers.append(value); }

    // Called for each modal window instead of exec(); returns its result.
    // Without a handler, windows are not run and give QDialog::Rejected.
    void onDialog(std::function<int(QDialog*)> handler) { m_dialogHandler = std::move(handler); }

    // Called for each preview with a function that prints every page of it
    // onto a printer (e.g. to render it to a PDF).
    void onPreview(std::function<void(const std::function<void(QPrinter*)>&)> handler)
    {
        m_previewHandler = std::move(handler);
    }

    const QList<Shown>& shown() const { return m_shown; }
    QStringList messages() const; // texts of message boxes, in order
    int pendingAnswers() const { return int(m_answers.size()); }
    void clear();

    int messageBox(const QString& text, int flags, const QString& title) override;
    bool inputText(const QString& prompt, const QString& title, QString* value) override;
    QString openFileName(const QString& caption, const QString& folder,
                         const QString& filter) override;
    bool chooseFont(QFont* font) override;
    void printPreview(const QString& title, const PreviewDocument& document) override;
    int execDialog(QDialog* dialog) override;

private:
    QVariant takeAnswer(int expectedType);

    QList<QVariant> m_answers;
    QList<Shown> m_shown;
    std::function<int(QDialog*)> m_dialogHandler;
    std::function<void(const std::function<void(QPrinter*)>&)> m_previewHandler;
};

} // namespace ui
