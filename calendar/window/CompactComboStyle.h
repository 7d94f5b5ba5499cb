#pragma once

#include <QProxyStyle>

// The application's style with a slimmer arrow and edit margin in combo
// boxes, so that the calendar's narrow boxes show their whole text
// ("-4713" in a box 54 pixels wide).
class CompactComboStyle : public QProxyStyle
{
    Q_OBJECT
  public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override;
};
