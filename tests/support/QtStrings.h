#pragma once

// The tests' short ways from the program's UTF-8 strings to Qt's.

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace testsupport
{

inline QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

inline QStringList qlist(const std::vector<std::string>& strings)
{
    QStringList out;
    for (const std::string& s : strings)
        out << QString::fromStdString(s);
    return out;
}

} // namespace testsupport
