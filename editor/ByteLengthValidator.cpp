#include "editor/ByteLengthValidator.h"

#include "platform/text/ByteText.h"

namespace editor {

ByteLengthValidator::ByteLengthValidator(int maxBytes, QObject* parent)
    : QValidator(parent), m_maxBytes(maxBytes)
{
}

QValidator::State ByteLengthValidator::validate(QString& input, int&) const
{
    return int(text::byteLength(input.toStdString())) <= m_maxBytes ? Acceptable : Invalid;
}

} // namespace editor
