#pragma once

#include "app/models/auth_state.h"
#include "app/models/lecture.h"
#include "platform/async/serial_chain.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tavoni {

class AuthStateSource;
class NotificationServer;

/// Tells the signed-in user on the desktop when one of their lectures, seen in processing, comes back finished, and
/// opens it when the notification is clicked. It only compares consecutive lecture lists of the run: the first list
/// of an account records, and each move from an in-flight status to "completed" or "failed" notifies once per
/// attempt, epoch and result. Every change of account closes what was shown and makes late work of the old
/// account do nothing. Without a notification server nothing is shown and nothing else changes.
class DesktopNotificationService final : public QObject
{
    Q_OBJECT

public:
    struct Parts
    {
        NotificationServer &server;
        AuthStateSource &auth;
        /// Follows the run's lecture list: `onList` gets each list the library settles on, the current one first,
        /// until the returned handle goes.
        std::function<std::shared_ptr<void>(std::function<void(const QList<Lecture> &)> onList)> followLectures;
        /// The server's status of one task.
        std::function<QCoro::Task<QString>(QString taskId)> fetchStatus;
        /// Replaces the screens with `location` while the router is on show.
        std::function<void(QString location)> go;
        /// Keeps the first-launch intro away for the rest of the run.
        std::function<void()> suppressIntro;
    };

    static inline const QString completedTitle = QStringLiteral("강의 정리가 완료됐어요");
    static inline const QString failedTitle = QStringLiteral("강의를 처리하지 못했어요");
    static inline const QString body = QStringLiteral("Tavoni에서 확인해주세요.");

    explicit DesktopNotificationService(Parts parts, QObject *parent = nullptr);

    /// Starts following the sign-in state when a notification server is there; without one, ends at once.
    QCoro::Task<void> initialize();
    /// Opens what the clicked notification's payload names, after checking it belongs to the signed-in account.
    QCoro::Task<void> handleTap(std::optional<QString> payload);

    /// The key a finished lecture notifies under once: task, attempt, epoch and status.
    static QString notificationKey(const Lecture &lecture);
    /// What a click hands back: the account signed in when shown and the task.
    static QString payloadFor(const QString &owner, const QString &taskId);

private:
    void changeAccount(const AuthState &state);
    bool current(qint64 generation, const QString &userId) const;
    void onList(qint64 generation, const QString &userId, const QList<Lecture> &lectures);
    void enqueue(std::function<QCoro::Task<void>()> step);
    QCoro::Task<void> showFor(QString owner, Lecture lecture);
    QCoro::Task<void> closeAll();

    Parts m_parts;
    bool m_started = false;
    std::optional<QString> m_userId;
    std::optional<qint64> m_epoch;
    qint64 m_generation = 0;
    bool m_primed = false;
    QHash<QString, QString> m_lastStatus;
    QSet<QString> m_notified;
    std::shared_ptr<void> m_lectures;
    QHash<uint, QString> m_payloads;
    std::optional<QString> m_pendingPayload;
    async::SerialChain m_queue;
};

} // namespace tavoni
