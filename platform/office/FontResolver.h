#pragma once

#include <QString>

namespace office
{

// The local family that stands for a font name of the outputs: the name
// itself when installed; otherwise 黑体-like names give "Noto Sans CJK SC"
// and other Chinese names (Song, Ming, 华文, 汉仪, 楷体 ...) "Noto Serif CJK SC".
// Needs a QGuiApplication.
QString resolveFontFamily(const QString& name);

// Line pitch of a font name as Excel spaces lines, in em: the Chinese faces
// of the outputs lay lines 14.25 pt apart at 12 pt, as the default row holds
// one line of 宋体 12 pt. 0 for other names (use the drawing face's own).
double excelLineSpacing(const QString& name);

} // namespace office
