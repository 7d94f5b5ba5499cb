#include "platform/ui/ChineseTexts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QTreeView>

#include <cstring>

namespace ui {

namespace {

// Texts of Qt's that its Chinese translation lacks: the file types of the
// file dialog, whose context was renamed.
class MissingQtTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (!context || !sourceText || std::strcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        struct Text {
            const char* source;
            const char16_t* chinese;
        };
        static constexpr Text texts[] = {
            {"Folder", u"文件夹"}, {"File", u"文件"},         {"%1 File", u"%1 文件"},
            {"Drive", u"驱动器"},  {"Shortcut", u"快捷方式"},
        };
        for (const Text& text : texts)
            if (std::strcmp(sourceText, text.source) == 0)
                return QString::fromUtf16(text.chinese);
        return {};
    }
};

} // namespace

bool useChineseTexts()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China));
    auto* app = QCoreApplication::instance();
    auto* missing = new MissingQtTexts(app);
    QCoreApplication::installTranslator(missing);
    auto* qt = new QTranslator(app);
    if (!qt->load(QStringLiteral("qtbase_zh_CN"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(qt)) {
        delete qt;
        return false;
    }
    return true;
}

QVariant FileColumnsInDefaultLocale::data(const QModelIndex& index, int role) const
{
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid())
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    switch (index.column()) {
    case 1:
        if (files->isDir(source))
            return QString();
        return QLocale().formattedDataSize(files->size(source));
    case 3:
        return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    default:
        return QIdentityProxyModel::data(index, role);
    }
}

void prepareFileDialog(QFileDialog& dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new FileColumnsInDefaultLocale(&dialog));
    // Whole dates: "2026/12/14 09:05" is wider than the column Qt sizes for it.
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
        details->header()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
}

} // namespace ui
