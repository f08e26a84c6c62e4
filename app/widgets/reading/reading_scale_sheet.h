#pragma once

#include "platform/async/future.h"

#include <QVariant>

class QQuickItem;

namespace tavoni {

/// Opens the sheet "글자 크기" over the window of `context`: the reading size slider, whose steps apply and are
/// remembered at once. Completes when the sheet closes; at once when there is no window to show in.
async::Future<QVariant> showReadingScaleSheet(QQuickItem *context);

} // namespace tavoni
