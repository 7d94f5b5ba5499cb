#pragma once

#include <QIdentityProxyModel>

class QFileDialog;

namespace ui {

// Makes the running program speak Chinese whatever the session's locale: the
// default locale (dates, numbers, sizes) and Qt's own texts (standard buttons,
// file, font and input dialogs, edit menus). False when Qt's Chinese texts are
// not installed; the locale is set all the same.
bool useChineseTexts();

// The columns of a file dialog in the default locale: the file system model
// writes sizes and dates in the session's locale.
class FileColumnsInDefaultLocale : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

// Qt's own file dialog (never the desktop's, which speaks the session's
// language) with its columns in the default locale.
void prepareFileDialog(QFileDialog& dialog);

} // namespace ui
