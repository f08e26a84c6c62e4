/*
 * Passes the sheet's QML path and the context item to ModalHost, returning its future unchanged.
 */
#include "app/widgets/reading/reading_scale_sheet.h"

#include "app/widgets/modal_host.h"

namespace tavoni {

async::Future<QVariant> showReadingScaleSheet(QQuickItem *context)
{
    return ModalHost::openAt(context, QStringLiteral("widgets/reading/ReadingScaleSheet.qml"), {});
}

} // namespace tavoni
