#include "platform/office/FontResolver.h"

#include <QFontDatabase>
#include <QHash>

namespace office
{

namespace
{

bool hasChinese(const QString& name)
{
    for (QChar c : name)
        if (c.unicode() >= 0x2E80)
            return true;
    return false;
}

} // namespace

double excelLineSpacing(const QString& name)
{
    return name.isEmpty() || hasChinese(name) ? 14.25 / 12 : 0;
}

QString resolveFontFamily(const QString& name)
{
    static QHash<QString, QString> cache;
    const auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return *found;
    QString family = name;
    if (!QFontDatabase::hasFamily(name)) {
        const bool chinese = hasChinese(name);
        if (name.contains(QChar(0x9ED1))) // 黑
            family = QStringLiteral("Noto Sans CJK SC");
        else if (chinese || name.isEmpty())
            family = QStringLiteral("Noto Serif CJK SC");
    }
    cache.insert(name, family);
    return family;
}

} // namespace office
