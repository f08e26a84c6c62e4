/*
 * Passes the title, body and height mode to AppBottomSheet.qml by name and returns the host's
 * future as it is, so the closing value reaches the caller unconverted.
 */
#include "app/widgets/app_bottom_sheet.h"

#include "app/widgets/modal_host.h"

#include <QQmlComponent>

namespace tavoni {

async::Future<QVariant> AppBottomSheet::show(
    QQuickItem *context, QQmlComponent *body, const QString &title, bool isScrollControlled)
{
    return ModalHost::open(context, QStringLiteral("AppBottomSheet.qml"),
        {
            { QStringLiteral("title"), title },
            { QStringLiteral("body"), QVariant::fromValue(body) },
            { QStringLiteral("isScrollControlled"), isScrollControlled },
        });
}

} // namespace tavoni
