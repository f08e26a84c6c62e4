#include "app/widgets/max_width_box.h"

#include <algorithm>

namespace tavoni {

ReadingPadding MaxWidthRules::readingPadding(qreal width, qreal pad)
{
    const qreal beyond = width > readingWidth ? (width - readingWidth) / 2 : 0;
    return { std::max(pad, beyond), pad };
}

} // namespace tavoni
