#include "biographies/BiographyLayout.h"

namespace biographies
{

const LayoutParameters& layoutParameters(BiographyLayout layout)
{
    // The row-line output has a file of its own, so that it and the
    // one-range output of the same volume never replace each other.
    static const LayoutParameters rows{52, 30, true, 31,  'P',        'A',
                                       4,  33, 38,   670, "传记横排", "行横排"};
    static const LayoutParameters horizontal{1560, 1,  false, 6,   'P',        'A',
                                             4,    33, 40.5,  685, "传记横排", ""};
    static const LayoutParameters vertical{60, 15, true, 6,   'A',        'P',
                                           33, 4,  40.5, 685, "传记竖排", ""};
    switch (layout) {
    case BiographyLayout::Rows:
        return rows;
    case BiographyLayout::Horizontal:
        return horizontal;
    case BiographyLayout::Vertical:
        break;
    }
    return vertical;
}

} // namespace biographies
