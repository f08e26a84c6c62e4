#include "app/providers/notifications/desktop_notification_service.h"

#include "app/core/exception_type_name.h"
#include "app/core/json_body.h"
#include "app/navigation/auth_state_source.h"
#include "app/shell/notification_server.h"
#include "platform/async/guard.h"
#include "platform/async/next_turn.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace tavoni {

namespace {

const QString desktopNotificationTag = QStringLiteral("[DesktopNotification] ");

bool isInFlight(const QString &status)
{
    static const QSet<QString> inFlight { QStringLiteral("created"), QStringLiteral("uploading"),
        QStringLiteral("finalizing"), QStringLiteral("queued"), QStringLiteral("assigned"),
        QStringLiteral("processing"), QStringLiteral("importing"), QStringLiteral("preparing") };
    return inFlight.contains(status);
}

bool isFinished(const QString &status)
{
    return status == QLatin1String("completed") || status == QLatin1String("failed");
}

} // namespace

DesktopNotificationService::DesktopNotificationService(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(std::move(parts))
{
}

QString DesktopNotificationService::notificationKey(const Lecture &lecture)
{
    return lecture.id + QLatin1Char(':') + lecture.processingAttemptId.value_or(QString()) + QLatin1Char(':')
        + QString::number(lecture.progressEpoch) + QLatin1Char(':') + lecture.status;
}

QString DesktopNotificationService::payloadFor(const QString &owner, const QString &taskId)
{
    // The owner first, then the task: the order the tap handler and older payloads share.
    return QString::fromUtf8(
        JsonBody::object({ { QStringLiteral("owner"), owner }, { QStringLiteral("task"), taskId } }).toJson());
}

QCoro::Task<void> DesktopNotificationService::initialize()
{
    QPointer<DesktopNotificationService> self(this);
    QCoro::Task<bool> asking = m_parts.server.isReady();
    const bool ready = co_await std::move(asking);
    if (!self || !ready || m_started)
        co_return;
    m_started = true;
    connect(&m_parts.server, &NotificationServer::clicked, this,
        async::guarded(desktopNotificationTag,
            [this](uint id) { async::spawn(handleTap(m_payloads.value(id)), desktopNotificationTag); }));
    connect(&m_parts.auth, &AuthStateSource::changed, this,
        async::guarded(desktopNotificationTag, [this](const AuthState &state) { changeAccount(state); }));
    changeAccount(m_parts.auth.current());
}

bool DesktopNotificationService::current(qint64 generation, const QString &userId) const
{
    const AuthState state = m_parts.auth.current();
    return generation == m_generation && m_userId == userId && state.phase == AuthPhase::authenticated
        && state.userId == userId;
}

void DesktopNotificationService::changeAccount(const AuthState &state)
{
    const std::optional<QString> userId
        = state.phase == AuthPhase::authenticated ? state.userId : std::optional<QString>();
    if (m_epoch && userId == m_userId && state.refreshEpoch == *m_epoch)
        return;
    m_userId = userId;
    m_epoch = state.refreshEpoch;
    const qint64 generation = ++m_generation;
    m_lectures.reset();
    m_primed = false;
    m_lastStatus.clear();
    m_notified.clear();
    enqueue([this] { return closeAll(); });
    if (!userId)
        return;
    const QString user = *userId;
    QPointer<DesktopNotificationService> self(this);
    if (const std::optional<QString> pending = std::exchange(m_pendingPayload, std::nullopt)) {
        async::postToNextTurn([self, generation, user, payload = *pending] {
            if (self && self->current(generation, user))
                async::spawn(self->handleTap(payload), desktopNotificationTag);
        });
    }
    async::postToNextTurn([self, generation, user] {
        if (!self || !self->current(generation, user))
            return;
        self->m_lectures = self->m_parts.followLectures([self, generation, user](const QList<Lecture> &lectures) {
            if (self)
                self->onList(generation, user, lectures);
        });
    });
}

void DesktopNotificationService::onList(qint64 generation, const QString &userId, const QList<Lecture> &lectures)
{
    if (!current(generation, userId))
        return;
    for (const Lecture &lecture : lectures) {
        // Cards of local upload jobs stand for no server task yet.
        if (lecture.isLocalCard())
            continue;
        const std::optional<QString> previous
            = m_lastStatus.contains(lecture.id) ? std::optional(m_lastStatus.value(lecture.id)) : std::nullopt;
        if (m_primed && isFinished(lecture.status) && previous && isInFlight(*previous)) {
            const QString key = notificationKey(lecture);
            if (!m_notified.contains(key)) {
                m_notified.insert(key);
                enqueue([this, generation, userId, lecture]() -> QCoro::Task<void> {
                    if (!current(generation, userId))
                        co_return;
                    QCoro::Task<void> showing = showFor(userId, lecture);
                    co_await std::move(showing);
                });
            }
        }
        m_lastStatus.insert(lecture.id, lecture.status);
    }
    m_primed = true;
}

void DesktopNotificationService::enqueue(std::function<QCoro::Task<void>()> step)
{
    m_queue.enqueue(
        [step = std::move(step)]() -> QCoro::Task<void> {
            try {
                QCoro::Task<void> running = step();
                co_await std::move(running);
            } catch (...) {
                // The queue goes on: one failing call into the server holds up no other.
                log::write(desktopNotificationTag + QStringLiteral("알림 처리 실패: ")
                    + exceptionTypeName(std::current_exception()));
            }
        },
        desktopNotificationTag);
}

QCoro::Task<void> DesktopNotificationService::showFor(QString owner, Lecture lecture)
{
    const QString title = lecture.status == QLatin1String("completed") ? completedTitle : failedTitle;
    QCoro::Task<uint> showing = m_parts.server.show(title, body);
    const uint id = co_await std::move(showing);
    m_payloads.insert(id, payloadFor(owner, lecture.id));
}

QCoro::Task<void> DesktopNotificationService::closeAll()
{
    const QList<uint> shown = m_payloads.keys();
    m_payloads.clear();
    for (const uint id : shown) {
        QCoro::Task<void> closing = m_parts.server.close(id);
        co_await std::move(closing);
    }
}

QCoro::Task<void> DesktopNotificationService::handleTap(std::optional<QString> payload)
{
    if (!payload || payload->isEmpty())
        co_return;
    if (!m_userId) {
        m_pendingPayload = payload;
        co_return;
    }
    const qint64 generation = m_generation;
    const QString userId = *m_userId;
    if (!current(generation, userId))
        co_return;
    const QJsonObject fields = QJsonDocument::fromJson(payload->toUtf8()).object();
    const QJsonValue task = fields.value(QStringLiteral("task"));
    static const QRegularExpression taskPattern(QStringLiteral("^[0-9a-fA-F-]{36}$"));
    if (fields.value(QStringLiteral("owner")) != QJsonValue(userId) || !task.isString()
        || !taskPattern.match(task.toString()).hasMatch())
        co_return;
    const QString taskId = task.toString();
    m_parts.suppressIntro();
    QPointer<DesktopNotificationService> self(this);
    QString status;
    try {
        QCoro::Task<QString> fetching = m_parts.fetchStatus(taskId);
        status = co_await std::move(fetching);
    } catch (...) {
        // The user stays where they are.
        co_return;
    }
    if (!self || !current(generation, userId))
        co_return;
    m_parts.go(
        status == QLatin1String("completed") ? QStringLiteral("/detail/") + taskId : QStringLiteral("/dashboard"));
}

} // namespace tavoni
