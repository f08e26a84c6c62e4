/*
 * Works out the padding that centres a reading column once the space is wider than the column may
 * get.
 */
#include "app/widgets/max_width_box.h"

#include "platform/async/guard.h"

#include <algorithm>

namespace tavoni {

namespace {

const QString maxWidthBoxTag = QStringLiteral("[MaxWidthBox] ");

} // namespace

ReadingPadding MaxWidthRules::readingPadding(qreal width, qreal pad)
{
    return async::guard(maxWidthBoxTag, [&] {
        // Width 1000 leaves (1000 - 820) / 2 = 90.
        const qreal beyond = width > readingWidth ? (width - readingWidth) / 2 : 0;
        return ReadingPadding { std::max(pad, beyond), pad };
    });
}

} // namespace tavoni
