#include "platform/office/FontResolver.h"

#include <QFontDatabase>
#include <QHash>

namespace office
{

QString resolveFontFamily(const QString& name)
{
    static QHash<QString, QString> cache;
    const auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return *found;
    QString family = name;
    if (!QFontDatabase::hasFamily(name)) {
        bool chinese = false;
        for (QChar c : name)
            chinese = chinese || c.unicode() >= 0x2E80;
        if (name.contains(QChar(0x9ED1))) // 黑
            family = QStringLiteral("Noto Sans CJK SC");
        else if (chinese || name.isEmpty())
            family = QStringLiteral("Noto Serif CJK SC");
    }
    cache.insert(name, family);
    return family;
}

} // namespace office
