/*
 * Mirrors Qt's accessibility activation state in one shared object, which observes it from
 * construction to destruction and signals only real changes.
 */
#include "app/widgets/screen_reader_activation.h"

#include "platform/async/guard.h"

#include <QCoreApplication>
#include <QPointer>

namespace tavoni {

ScreenReaderActivation &ScreenReaderActivation::instance()
{
    static QPointer<ScreenReaderActivation> one;
    if (!one)
        one = new ScreenReaderActivation(QCoreApplication::instance());
    return *one;
}

ScreenReaderActivation::ScreenReaderActivation(QObject *parent)
    : QObject(parent)
    , m_active(QAccessible::isActive())
{
    QAccessible::installActivationObserver(this);
}

ScreenReaderActivation::~ScreenReaderActivation()
{
    QAccessible::removeActivationObserver(this);
}

void ScreenReaderActivation::accessibilityActiveChanged(bool active)
{
    if (active == m_active)
        return;
    // Stored before the signal goes out, so a listener that calls `isActive` already reads the new
    // value.
    m_active = active;
    async::guard(QStringLiteral("[ScreenReader] "), [&] { Q_EMIT activeChanged(active); });
}

} // namespace tavoni
