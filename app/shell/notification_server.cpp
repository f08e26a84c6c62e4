/*
 * Talks to the desktop's notification server through asynchronous D-Bus calls, each limited to
 * three seconds. `show` remembers the id the server gives, `close` forgets it, and an incoming
 * action becomes `clicked` only while its id is remembered. The constructor subscribes to the
 * signal, so the subscription is requested before any notification can be shown.
 */
#include "app/shell/notification_server.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>

#include <qcoro/qcorodbuspendingcall.h>

#include <stdexcept>

namespace tavoni {

namespace {

const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString notificationsInterface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

// The slot is matched by its text, so renaming `onActionInvoked` or changing its parameters breaks
// the connection at run time, not at compile time.
FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus, QObject *parent)
    : NotificationServer(parent)
    , m_bus(std::move(bus))
{
    // Naming the service makes the bus library deliver only what its current owner sends.
    m_bus.connect(serviceName, notificationsPath, notificationsInterface, QStringLiteral("ActionInvoked"), this,
        SLOT(onActionInvoked(uint, QString)));
}

QCoro::Task<bool> FreedesktopNotifications::isReady()
{
    if (!m_bus.isConnected())
        co_return false;
    // This asks the bus itself, not the server, and does not start one: a server that is merely
    // installed counts as not ready.
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("NameHasOwner"));
    call << serviceName;
    QDBusPendingCall pending = m_bus.asyncCall(call, int(answerLimit.count()));
    // An error or a timeout does not throw here. It arrives as an error message, which the type
    // check below turns into false.
    co_await pending;
    const QDBusMessage reply = pending.reply();
    co_return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().constFirst().toBool();
}

QCoro::Task<uint> FreedesktopNotifications::show(QString title, QString body)
{
    // Notify expects its arguments in this order: application name, id to replace (0 for a new
    // notification), icon, title, body, actions, hints and expiry, where -1 leaves the time to the
    // server. The explicit `uint` and `int` fix the D-Bus types.
    QDBusMessage call = QDBusMessage::createMethodCall(
        serviceName, notificationsPath, notificationsInterface, QStringLiteral("Notify"));
    // A click on the notification itself is its "default" action.
    call << QStringLiteral("Tavoni") << uint(0) << QString() << title << body
         << QStringList { QStringLiteral("default"), QString() } << QVariantMap() << int(-1);
    QDBusPendingCall pending = m_bus.asyncCall(call, int(answerLimit.count()));
    co_await pending;
    const QDBusMessage reply = pending.reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        throw std::runtime_error("the notification server did not show the notification");
    const uint id = reply.arguments().constFirst().toUInt();
    // Reached only after a valid reply, so a failed call leaves no id behind.
    m_shown.insert(id);
    co_return id;
}

QCoro::Task<void> FreedesktopNotifications::close(uint id)
{
    // Forgotten before the call goes out, so a click that arrives while the server is still
    // closing the notification is ignored.
    m_shown.remove(id);
    QDBusMessage call = QDBusMessage::createMethodCall(
        serviceName, notificationsPath, notificationsInterface, QStringLiteral("CloseNotification"));
    call << id;
    QDBusPendingCall pending = m_bus.asyncCall(call, int(answerLimit.count()));
    co_await pending;
}

void FreedesktopNotifications::onActionInvoked(uint id, const QString &actionKey)
{
    // The id stays remembered after a click; only `close` removes it.
    if (actionKey != QLatin1String("default") || !m_shown.contains(id))
        return;
    Q_EMIT clicked(id);
}

} // namespace tavoni
