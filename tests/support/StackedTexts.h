#pragma once

// Biography texts with digits, Latin letters and line breaks, and what a
// vertical (stacked) layout must print of them.

#include <QString>
#include <QStringList>
#include <QtTest>

namespace testsupport
{

// Rows "name" -> text for a data-driven test with a QString column "text".
inline void addStackedTextRows()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("date digits") << QStringLiteral("生于19800315。卒于20201231。");
    QTest::newRow("latin and crlf")
        << QStringLiteral("Born in Hunan, 1980.\r\n迁居Wuhan于2001年。\r\n\r\nTel 13800138000");
    QTest::newRow("lone breaks and tab") << QStringLiteral("甲\nABC\r乙\tx");
    QTest::newRow("long mix") << QStringLiteral("德华1234567890abcdefghijKLMNOPQRST，").repeated(6);
}

// The characters a stacked layout prints of `text`, in order: printable
// ASCII in its full-width form, a blank as U+3000, line breaks as
// `lineBreak` (CR LF counting once), other controls as U+3000.
inline QString stackedCharacters(const QString& text, const QString& lineBreak = QString())
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == '\r' || c == '\n') {
            out += lineBreak;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (c == ' ' || c < 0x20) {
            out += QChar(0x3000);
        } else if (c > 0x20 && c < 0x7F) {
            out += QChar(char16_t(c + 0xFEE0));
        } else {
            out += QChar(c);
        }
    }
    return out;
}

// True when every character of `cell` is full width (no ASCII) and the
// cell holds at most `characters` of them.
inline bool fitsStackedLine(const QString& cell, int characters)
{
    if (cell.size() > characters)
        return false;
    for (QChar c : cell)
        if (c.unicode() < 0x80)
            return false;
    return true;
}

} // namespace testsupport
