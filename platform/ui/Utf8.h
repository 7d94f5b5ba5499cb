#pragma once

#include <QString>
#include <string>

namespace ui {

// The UTF-8 texts of the core as Qt texts, and back.
inline QString qs(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

inline std::string ss(const QString& text)
{
    return text.toStdString();
}

} // namespace ui
