#include "platform/ui/WidgetDialogService.h"

#include "platform/ui/ChineseTexts.h"
#include "platform/ui/MessageButtons.h"
#include "platform/ui/PrintPreviewDialog.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>

namespace ui
{

namespace
{

QMessageBox::Icon toIcon(int flags)
{
    switch (messageIcon(flags)) {
    case IconStop:
        return QMessageBox::Critical;
    case IconQuestion:
        return QMessageBox::Question;
    case IconWarning:
        return QMessageBox::Warning;
    case IconInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// Beside a caption: the window manager's icon and buttons, and a margin.
constexpr int kCaptionRoom = 140;

QString captionOr(const QString& title)
{
    return title.isEmpty() ? defaultCaption() : title;
}

} // namespace

int WidgetDialogService::messageBox(const QString& text, int flags, const QString& title)
{
    QMessageBox box(toIcon(flags), captionOr(title), text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    const QStringList captions = messageButtonCaptions(flags);
    QList<QAbstractButton*> buttons;
    for (const QString& caption : captions)
        buttons.append(box.addButton(caption, QMessageBox::AcceptRole));
    // Room for the caption beside the window manager's buttons: Qt leaves it 50
    // pixels, and a short message then shows its caption as "…" or not at all.
    // A spacer row, not the label's minimum width, which would stop Qt from
    // wrapping a long message and cut it off.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(
            new QSpacerItem(box.fontMetrics().horizontalAdvance(box.windowTitle()) + kCaptionRoom,
                            0, QSizePolicy::Minimum, QSizePolicy::Minimum),
            grid->rowCount(), 0, 1, grid->columnCount());
    const int escape = messageEscapeIndex(flags);
    box.setEscapeButton(buttons.at(escape));
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    box.exec();
    const int pressed = int(buttons.indexOf(box.clickedButton()));
    return pressed >= 0 ? pressed : escape;
}

bool WidgetDialogService::inputText(const QString& prompt, const QString& title, QString* value)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(QApplication::activeWindow(), captionOr(title),
                                                 prompt, QLineEdit::Normal, *value, &ok);
    if (ok)
        *value = answer;
    return ok;
}

QString WidgetDialogService::openFileName(const QString& caption, const QString& folder,
                                          const QString& filter)
{
    QFileDialog dialog(QApplication::activeWindow(), caption, folder, filter);
    prepareFileDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

bool WidgetDialogService::chooseFont(QFont* font)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, *font, QApplication::activeWindow(), QString(),
                                              QFontDialog::DontUseNativeDialog);
    if (ok)
        *font = chosen;
    return ok;
}

void WidgetDialogService::printPreview(const QString& title, const PreviewDocument& document)
{
    QWidget* parent = QApplication::activeWindow();
    PrintPreviewDialog preview(document, captionOr(title), parent);
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect available = screen->availableGeometry();
        const QSize size = previewWindowSize(available.size());
        preview.resize(size);
        preview.move(available.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    preview.exec();
}

int WidgetDialogService::execDialog(QDialog* dialog)
{
    return dialog->exec();
}

} // namespace ui
