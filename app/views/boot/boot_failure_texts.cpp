/*
 * Passes QML the title and body made by the free functions beside the plain screen, so the wording
 * is kept in one place.
 */
#include "app/views/boot/boot_failure_texts.h"

#include "app/views/boot/plain_boot_failure.h"
#include "platform/async/guard.h"

namespace tavoni {

BootFailureTexts::BootFailureTexts(QObject *parent)
    : QObject(parent)
{
}

QString BootFailureTexts::title() const
{
    return bootFailureTitle();
}

QString BootFailureTexts::body(const QString &supportEmail) const
{
    return async::guard(QStringLiteral("[main] "), [&] { return bootFailureBody(supportEmail); });
}

} // namespace tavoni
