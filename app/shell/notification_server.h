#pragma once

#include <qcoro/qcorotask.h>

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>

namespace tavoni {

/// The desktop's notification server: shows a notification, takes it away, and tells of a click on one this run
/// showed.
class NotificationServer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// Whether a server is there to show anything; the app shows no notification without one.
    virtual QCoro::Task<bool> isReady() = 0;
    /// Shows a notification; its id, which a click names.
    virtual QCoro::Task<uint> show(QString title, QString body) = 0;
    /// Takes a notification this run showed away.
    virtual QCoro::Task<void> close(uint id) = 0;

Q_SIGNALS:
    /// The user clicked the notification `id`, one this run showed.
    void clicked(uint id);
};

/// The freedesktop notification server on the session bus. Clicks count only when the server that owns the
/// notifications name sent them, for notifications this run showed: any other client on the bus can send the same
/// signal.
class FreedesktopNotifications final : public NotificationServer
{
    Q_OBJECT

public:
    static inline const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
    static constexpr std::chrono::milliseconds answerLimit { 3000 };

    explicit FreedesktopNotifications(QDBusConnection bus, QObject *parent = nullptr);

    QCoro::Task<bool> isReady() override;
    QCoro::Task<uint> show(QString title, QString body) override;
    QCoro::Task<void> close(uint id) override;

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &actionKey);

private:
    QDBusConnection m_bus;
    QSet<uint> m_shown;
};

} // namespace tavoni
