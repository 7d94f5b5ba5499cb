#pragma once

#include <QString>
#include <QStringList>

namespace office
{

// Kinds of Chinese faces that a missing font name is replaced by.
enum class FaceStyle { Song, Kai, Hei };

// The style a Chinese font name asks for: 黑 names are Hei; the brush faces
// (楷, 行楷, 魏碑, 新魏, 隶书, 舒体) Kai; every other Chinese name, and the
// empty name (the default 宋体), Song.
FaceStyle faceStyle(const QString& name);

// Faces of Debian's font packages for a style, best first: Song "AR PL UMing
// CN" (its lines fit the 1.1875 em pitch of 宋体), Kai "AR PL UKai CN", Hei
// "WenQuanYi Micro Hei"; then the Noto CJK faces.
QStringList substituteFaces(FaceStyle style);

// Song faces for the characters beyond U+FFFF (CJK Extension B and on),
// which the substitutes lack: HanaMinB of fonts-hanazono.
QStringList extensionFaces();

// The families that draw a text of the face `family`, first to last: the
// face, the faces after it in its style's substitutes, then, unless it is a
// Hei face, the extension faces; so that an Extension-B name in Song or Kai
// text is drawn in a Song face, the one LibreOffice takes with the rules of
// fontconfigSubstitutes, rather than in whatever face the system falls
// back to.
QStringList drawingFamilies(const QString& family);

// The local family that stands for a font name of the outputs: the name
// itself when installed or when it is not Chinese; otherwise the first
// installed face of substituteFaces(faceStyle(name)).
// Needs a QGuiApplication.
QString resolveFontFamily(const QString& name);

// A fontconfig file that gives other programs (LibreOffice) the same
// substitutes: each rule puts the faces of a style right after a requested
// family that contains one of the style's marks, so an installed face of
// that name still wins.
QString fontconfigSubstitutes();

// Line pitch of a font name as Excel spaces lines, in em: the Chinese faces
// of the outputs lay lines 14.25 pt apart at 12 pt, as the default row holds
// one line of 宋体 12 pt. 0 for other names (use the drawing face's own).
double excelLineSpacing(const QString& name);

} // namespace office
