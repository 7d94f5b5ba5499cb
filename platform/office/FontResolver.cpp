#include "platform/office/FontResolver.h"

#include <QFontDatabase>
#include <QHash>

#include <mutex>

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

struct StyleMarks {
    FaceStyle style;
    QStringList marks;
};

// From the broadest to the most specific: a later rule wins (黑体 holds 体).
const QList<StyleMarks>& styleMarks()
{
    static const QList<StyleMarks> marks = {
        {FaceStyle::Song,
         {QStringLiteral("宋"), QStringLiteral("明"), QStringLiteral("体"), QStringLiteral("书"),
          QStringLiteral("华文"), QStringLiteral("汉仪"), QStringLiteral("方正"),
          QStringLiteral("经典")}},
        {FaceStyle::Kai,
         {QStringLiteral("楷"), QStringLiteral("行"), QStringLiteral("魏"), QStringLiteral("隶"),
          QStringLiteral("舒")}},
        {FaceStyle::Hei, {QStringLiteral("黑")}},
    };
    return marks;
}

} // namespace

FaceStyle faceStyle(const QString& name)
{
    FaceStyle style = FaceStyle::Song;
    for (const StyleMarks& rule : styleMarks())
        for (const QString& mark : rule.marks)
            if (name.contains(mark))
                style = rule.style;
    return style;
}

QStringList substituteFaces(FaceStyle style)
{
    switch (style) {
    case FaceStyle::Kai:
        return {QStringLiteral("AR PL UKai CN"), QStringLiteral("AR PL UMing CN"),
                QStringLiteral("Noto Serif CJK SC")};
    case FaceStyle::Hei:
        return {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")};
    case FaceStyle::Song:
        break;
    }
    return {QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC")};
}

QStringList extensionFaces()
{
    return {QStringLiteral("HanaMinB")};
}

QStringList drawingFamilies(const QString& family)
{
    // The faces after it in its style's list, as fontconfig's rules append
    // them, so that both fall back alike.
    QStringList families{family};
    for (const FaceStyle style : {FaceStyle::Song, FaceStyle::Kai, FaceStyle::Hei}) {
        const QStringList faces = substituteFaces(style);
        const qsizetype at = faces.indexOf(family);
        if (at < 0)
            continue;
        families += faces.mid(at + 1);
        if (style == FaceStyle::Hei)
            return families;
        break;
    }
    if (!extensionFaces().contains(family))
        families += extensionFaces();
    return families;
}

double excelLineSpacing(const QString& name)
{
    return name.isEmpty() || hasChinese(name) ? 14.25 / 12 : 0;
}

QString resolveFontFamily(const QString& name)
{
    // The painter asks from the window thread, the writer from the save's.
    static std::mutex guard;
    static QHash<QString, QString> cache;
    const std::lock_guard<std::mutex> lock(guard);
    const auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return *found;
    QString family = name;
    if ((name.isEmpty() || hasChinese(name)) && !QFontDatabase::hasFamily(name)) {
        const QStringList faces = substituteFaces(faceStyle(name));
        family = faces.constLast();
        for (const QString& face : faces)
            if (QFontDatabase::hasFamily(face)) {
                family = face;
                break;
            }
    }
    cache.insert(name, family);
    return family;
}

QString fontconfigSubstitutes()
{
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
        "<!-- Written by zongpu at start: Debian faces for the Chinese font names of its\n"
        "     workbooks, so that other programs print them as its preview does. -->\n"
        "<fontconfig>\n");
    for (const StyleMarks& rule : styleMarks()) {
        QStringList families = substituteFaces(rule.style);
        if (rule.style != FaceStyle::Hei)
            families += extensionFaces();
        QString faces;
        for (const QString& face : families)
            faces += QStringLiteral("      <string>%1</string>\n").arg(face);
        for (const QString& mark : rule.marks)
            xml += QStringLiteral("  <match target=\"pattern\">\n"
                                  "    <test qual=\"any\" name=\"family\" compare=\"contains\">"
                                  "<string>%1</string></test>\n"
                                  "    <edit name=\"family\" mode=\"append\" binding=\"strong\">\n%2"
                                  "    </edit>\n"
                                  "  </match>\n")
                       .arg(mark, faces);
    }
    xml += QStringLiteral("</fontconfig>\n");
    return xml;
}

} // namespace office
