#include "calendar/window/CompactComboStyle.h"

#include <QStyleOptionComplex>

namespace
{

constexpr int kArrowWidth = 13;

} // namespace

QRect CompactComboStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                        SubControl sub, const QWidget* widget) const
{
    if (control != CC_ComboBox)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect r = option->rect;
    switch (sub) {
    case SC_ComboBoxArrow:
        return visualRect(option->direction, r,
                          QRect(r.right() - kArrowWidth + 1, r.top(), kArrowWidth, r.height()));
    case SC_ComboBoxEditField:
        return visualRect(
            option->direction, r,
            QRect(r.left() + 2, r.top() + 2, r.width() - kArrowWidth - 3, r.height() - 4));
    default:
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }
}
