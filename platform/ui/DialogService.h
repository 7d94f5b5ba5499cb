#pragma once

#include <QString>
#include <functional>

class QDialog;
class QFont;
namespace ui {

class PreviewDocument;

// Message box flags, combined by addition as the program has always used them.
enum MessageFlag {
    Ok = 0,
    OkCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5,
    IconStop = 16,
    IconQuestion = 32,
    IconWarning = 48,
    IconInformation = 64,
};

// Every blocking interaction of the program goes through one service, so that
// tests can answer in order and read back what a user would have seen.
class DialogService
{
public:
    virtual ~DialogService() = default;

    // Shows a message box; returns the 0-based index of the pressed button.
    // An empty title shows the program's caption "宗谱".
    virtual int messageBox(const QString& text, int flags = Ok, const QString& title = {}) = 0;

    // Asks for one line of text. Returns false when cancelled; *value holds the
    // initial text on entry and the answer on success.
    virtual bool inputText(const QString& prompt, const QString& title, QString* value) = 0;

    // Asks for a file to open; returns an empty text when cancelled.
    virtual QString openFileName(const QString& caption, const QString& folder,
                                 const QString& filter) = 0;

    // Asks for a font; returns false when cancelled. *font is the initial choice.
    virtual bool chooseFont(QFont* font) = 0;

    // Shows a modal print preview of the document's pages (painted as they
    // come into sight, printable and exportable as PDF); returns when closed.
    virtual void printPreview(const QString& title, const PreviewDocument& document) = 0;

    // Runs a window modally and returns its result code.
    virtual int execDialog(QDialog* dialog) = 0;
};

// The caption of a box shown without a title of its own.
QString defaultCaption();

// The service in use: the widget-backed one unless a test installed another.
DialogService& dialogs();

// Installs a service (not owned); nullptr restores the widget-backed one.
void setDialogService(DialogService* service);

} // namespace ui
