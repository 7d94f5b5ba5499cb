#pragma once

#include <QString>

namespace office
{

// The local family that stands for a font name of the outputs: the name
// itself when installed; otherwise 黑体-like names give "Noto Sans CJK SC"
// and other Chinese names (Song, Ming, 华文, 汉仪, 楷体 ...) "Noto Serif CJK SC".
// Needs a QGuiApplication.
QString resolveFontFamily(const QString& name);

} // namespace office
