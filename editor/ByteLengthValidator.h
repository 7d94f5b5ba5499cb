#pragma once

#include <QValidator>

namespace editor {

// Refuses input longer than a number of bytes, counted as the genealogy
// counts them (1 for ASCII, 2 for any other character).
class ByteLengthValidator : public QValidator
{
    Q_OBJECT
public:
    ByteLengthValidator(int maxBytes, QObject* parent);
    State validate(QString& input, int& pos) const override;

private:
    int m_maxBytes;
};

} // namespace editor
