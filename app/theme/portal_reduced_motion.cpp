/*
 * Asks the desktop's settings portal over D-Bus whether animations are enabled and keeps the
 * inverted answer. The constructor subscribes to changes and then sends one asynchronous read;
 * both paths go through disabledFrom() to unwrap the value and apply() to store it and signal a
 * real change.
 */
#include "app/theme/portal_reduced_motion.h"

#include "platform/async/guard.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace tavoni {

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settings = QStringLiteral("org.freedesktop.portal.Settings");
const QString group = QStringLiteral("org.gnome.desktop.interface");
const QString key = QStringLiteral("enable-animations");
const QString portalReducedMotionTag = QStringLiteral("[theme] ");

} // namespace

PortalReducedMotion::PortalReducedMotion(QObject *parent)
    : ReducedMotionSource(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribed before the read is sent, so a change made while the reply is under way is not
    // missed.
    bus.connect(service, path, settings, QStringLiteral("SettingChanged"), this,
        SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(service, path, settings, QStringLiteral("Read"));
    read << group << key;
    // The call does not block the constructor and fails after 2000 ms; as a child of this object,
    // the watcher goes away with it.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        async::guarded(portalReducedMotionTag, [this](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            const QDBusPendingReply<QVariant> reply = *call;
            // A missing portal or setting is a desktop that says nothing; a change heard meanwhile is newer.
            if (!reply.isError() && !m_disabled)
                apply(disabledFrom(reply.value()));
        }));
}

std::optional<bool> PortalReducedMotion::disabledFrom(const QVariant &value)
{
    QVariant inner = value;
    // Handles nesting of any depth, such as a boolean inside two variants.
    while (inner.metaType() == QMetaType::fromType<QDBusVariant>())
        inner = inner.value<QDBusVariant>().variant();
    // The type is checked strictly because toBool() would also convert numbers and strings.
    if (inner.metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    return !inner.toBool();
}

void PortalReducedMotion::onSettingChanged(
    const QString &changedGroup, const QString &changedKey, const QDBusVariant &value)
{
    async::guard(portalReducedMotionTag, [&] {
        // The signal carries changes of other settings too, so both group and key must match.
        if (changedGroup == group && changedKey == key)
            apply(disabledFrom(value.variant()));
    });
}

void PortalReducedMotion::apply(std::optional<bool> disabled)
{
    // An empty optional differs from false, so a first answer of "animations enabled" still emits
    // changed().
    if (disabled == m_disabled)
        return;
    m_disabled = disabled;
    Q_EMIT changed();
}

} // namespace tavoni
