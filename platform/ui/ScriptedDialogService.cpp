#include "platform/ui/ScriptedDialogService.h"

#include "platform/ui/PreviewDocument.h"

#include <QDialog>
#include <QFont>
#include <QPrinter>

namespace ui {

namespace {
QString captionOr(const QString& title)
{
    return title.isEmpty() ? defaultCaption() : title;
}
} // namespace

ScriptedDialogService::ScriptedDialogService()
{
    setDialogService(this);
}

ScriptedDialogService::~ScriptedDialogService()
{
    setDialogService(nullptr);
    if (!m_answers.isEmpty())
        qWarning("ScriptedDialogService: %d scripted answer(s) were never used",
                 int(m_answers.size()));
}

QStringList ScriptedDialogService::messages() const
{
    QStringList texts;
    for (const Shown& s : m_shown)
        if (s.kind == QStringLiteral("message"))
            texts.append(s.text);
    return texts;
}

void ScriptedDialogService::clear()
{
    m_answers.clear();
    m_shown.clear();
}

QVariant ScriptedDialogService::takeAnswer(int expectedType)
{
    if (m_answers.isEmpty())
        return QVariant();
    const QVariant answer = m_answers.takeFirst();
    if (answer.isValid() && answer.typeId() != expectedType)
        qWarning("ScriptedDialogService: a %s answer went to a box that takes a %s",
                 answer.typeName(), QMetaType(expectedType).name());
    return answer;
}

int ScriptedDialogService::messageBox(const QString& text, int flags, const QString& title)
{
    m_shown.append({QStringLiteral("message"), text, captionOr(title), flags});
    const QVariant a = takeAnswer(QMetaType::Int);
    return a.isValid() ? a.toInt() : 0;
}

bool ScriptedDialogService::inputText(const QString& prompt, const QString& title, QString* value)
{
    m_shown.append({QStringLiteral("input"), prompt, captionOr(title), 0});
    const QVariant a = takeAnswer(QMetaType::QString);
    if (!a.isValid() || a.isNull())
        return false;
    *value = a.toString();
    return true;
}

QString ScriptedDialogService::openFileName(const QString& caption, const QString&,
                                            const QString&)
{
    m_shown.append({QStringLiteral("file"), caption, caption, 0});
    const QVariant a = takeAnswer(QMetaType::QString);
    return a.isValid() ? a.toString() : QString();
}

bool ScriptedDialogService::chooseFont(QFont* font)
{
    m_shown.append({QStringLiteral("font"), font->family(), QString(), 0});
    const QVariant a = takeAnswer(QMetaType::QFont);
    if (!a.isValid() || a.isNull())
        return false;
    *font = a.value<QFont>();
    return true;
}

void ScriptedDialogService::printPreview(const QString& title, const PreviewDocument& document)
{
    m_shown.append({QStringLiteral("preview"), title, captionOr(title), 0});
    if (m_previewHandler)
        m_previewHandler([&document](QPrinter* printer) { printDocument(document, printer); });
}

int ScriptedDialogService::execDialog(QDialog* dialog)
{
    m_shown.append({QStringLiteral("dialog"), dialog->windowTitle(), dialog->windowTitle(), 0});
    return m_dialogHandler ? m_dialogHandler(dialog) : int(QDialog::Rejected);
}

} // namespace ui
