#pragma once

#include "platform/ui/DialogService.h"

namespace ui {

// The dialog service of a running program: real Qt dialogs.
class WidgetDialogService : public DialogService
{
public:
    int messageBox(const QString& text, int flags, const QString& title) override;
    bool inputText(const QString& prompt, const QString& title, QString* value) override;
    QString openFileName(const QString& caption, const QString& folder,
                         const QString& filter) override;
    bool chooseFont(QFont* font) override;
    void printPreview(const QString& title, const PreviewDocument& document) override;
    int execDialog(QDialog* dialog) override;
};

} // namespace ui
