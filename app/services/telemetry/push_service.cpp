/*
 * Runs token registration and deletion as steps of one serial chain, so a sign-out's deletion and
 * the next sign-in's registration do not interleave. A stored flag marks a device token that still
 * has to be retired: deletion sets it, a successful retirement or registration clears it, and a
 * registration first tries to finish a retirement left over. Token changes are followed through a
 * subscription tied to the account stamp it was made for. The pending navigation is separate state
 * that touches neither the chain nor the flag.
 */
#include "app/services/telemetry/push_service.h"

#include "app/services/session/refresh_guard.h"
#include "app/services/telemetry/failure_kind.h"
#include "app/services/telemetry/push_client.h"
#include "platform/async/delay.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/prefs/preferences.h"

#include <QUrl>

namespace tavoni {

namespace {

const QString pushServiceTag = QStringLiteral("[push] ");

void logPushFailure(const QString &what)
{
    log::write(pushServiceTag + what + failureKind(std::current_exception()));
}

} // namespace

PushService::PushService(Parts parts)
    : m_parts(std::move(parts))
    , m_self(std::make_shared<PushService *>(this))
{
}

PushService::~PushService() = default;

QCoro::Task<void> PushService::registerToken()
{
    // Taken at the call: a sign-out while this waits in line keeps its token from being registered.
    const AccountStamp stamp = RefreshGuard::captureAccount();
    async::Future<void> done = m_chain.enqueue([this, stamp] { return registerInLine(stamp); }, pushServiceTag);
    co_await done;
}

QCoro::Task<void> PushService::deleteServerToken(std::optional<QString> accessToken)
{
    // Recorded before waiting in line, so a sign-out survives a process that ends while an earlier step runs.
    setRetirePending(true);
    async::Future<void> done
        = m_chain.enqueue([this, accessToken] { return deleteServerTokenInLine(accessToken); }, pushServiceTag);
    co_await done;
}

void PushService::unregisterToken()
{
    // The member is emptied before the handle is released, so code run by the release already
    // finds no subscription.
    std::shared_ptr<void> subscription = std::exchange(m_refreshSubscription, nullptr);
    m_subscriptionStamp.reset();
    subscription.reset();
}

QCoro::Task<void> PushService::registerInLine(AccountStamp stamp)
{
    try {
        // Must come before the token is read, or the step could register a token and then delete
        // it. A retirement that fails is logged and does not stop the registration.
        QCoro::Task<void> retiring = retirePendingInLine();
        co_await std::move(retiring);
        QCoro::Task<void> asking = m_parts.client.requestPermission();
        co_await std::move(asking);
        QCoro::Task<std::optional<QString>> reading
            = async::withTimeout(m_parts.client.getToken(), time::Micros(tokenReadLimit));
        const std::optional<QString> token = co_await std::move(reading);
        // The account can change during the waits above, so the stamp is checked again right
        // before the token goes out.
        if (token && RefreshGuard::isCurrentAccount(stamp)) {
            QCoro::Task<void> registering = m_parts.registerOnServer(*token);
            co_await std::move(registering);
            // The token now belongs to the current account; with the flag left set, the next
            // registration would begin by deleting it.
            setRetirePending(false);
        }
        // Drops a subscription made for an earlier account. One made for the current account stays
        // and ends the step below, so repeated registrations do not stack subscriptions.
        if (m_refreshSubscription && (!m_subscriptionStamp || !RefreshGuard::isCurrentAccount(*m_subscriptionStamp)))
            unregisterToken();
        if (!RefreshGuard::isCurrentAccount(stamp) || m_refreshSubscription)
            co_return;
        // Also reached when no token was read, so one the platform issues later can still be
        // registered.
        m_subscriptionStamp = stamp;
        m_refreshSubscription
            = m_parts.client.subscribeTokenRefresh([self = std::weak_ptr(m_self), stamp](QString fresh) {
                  // The weak pointer expires with the service, and the stamp keeps a fresh token
                  // from being registered for a different account than the one that subscribed.
                  const auto alive = self.lock();
                  if (!alive || !RefreshGuard::isCurrentAccount(stamp))
                      return;
                  async::spawn((*alive)->m_parts.registerOnServer(std::move(fresh)), pushServiceTag);
              });
    } catch (...) {
        logPushFailure(QStringLiteral("토큰 등록 실패(다음 실행·로그인에서 재시도): "));
    }
}

QCoro::Task<void> PushService::deleteServerTokenInLine(std::optional<QString> accessToken)
{
    // Set again although deleteServerToken already did: a registration ahead in the line may have
    // cleared it meanwhile.
    setRetirePending(true);
    try {
        QCoro::Task<std::optional<QString>> reading = readToken();
        const std::optional<QString> token = co_await std::move(reading);
        if (token) {
            QCoro::Task<void> unregistering = m_parts.unregisterOnServer(*token, accessToken);
            co_await std::move(unregistering);
        }
    } catch (...) {
        logPushFailure(QStringLiteral("서버 토큰 삭제 실패 — 기기 토큰 폐기로 막는다: "));
    }
    // Even when the backend did not hear of the sign-out, the retired token reaches nobody.
    QCoro::Task<bool> retiring = retireDeviceTokenInLine();
    // The result is not needed here, since a failed retirement leaves the flag set for the next
    // registration to act on.
    co_await std::move(retiring);
}

QCoro::Task<std::optional<QString>> PushService::readToken()
{
    // A timeout counts as having no token, which skips the server call; other errors go on to the
    // caller, which logs them. The device token is retired either way.
    try {
        QCoro::Task<std::optional<QString>> reading
            = async::withTimeout(m_parts.client.getToken(), time::Micros(tokenReadLimit));
        const std::optional<QString> token = co_await std::move(reading);
        co_return token;
    } catch (const async::TimeoutError &) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> PushService::retirePendingInLine()
{
    if (!m_parts.preferences.getBool(retirePendingKey).value_or(false))
        co_return;
    QCoro::Task<bool> retiring = retireDeviceTokenInLine();
    co_await std::move(retiring);
}

QCoro::Task<bool> PushService::retireDeviceTokenInLine()
{
    try {
        QCoro::Task<void> deleting = async::withTimeout(m_parts.client.deleteToken(), time::Micros(tokenDeleteLimit));
        co_await std::move(deleting);
    } catch (...) {
        logPushFailure(QStringLiteral("기기 토큰 폐기 실패(앱 시작·다음 로그인에서 다시): "));
        co_return false;
    }
    setRetirePending(false);
    co_return true;
}

void PushService::setRetirePending(bool pending)
{
    // Not pending is stored as a missing key, which retirePendingInLine reads as false.
    const bool kept
        = pending ? m_parts.preferences.setBool(retirePendingKey, true) : m_parts.preferences.remove(retirePendingKey);
    if (!kept) {
        log::write(pushServiceTag + QStringLiteral("토큰 폐기 표시 ")
            + (pending ? QStringLiteral("기록") : QStringLiteral("해제"))
            + QStringLiteral(" 실패: the preference store did not keep it"));
    }
}

bool PushService::hasPendingNavigation() const
{
    // An empty task id counts as nothing waiting, whatever the action.
    return m_pendingTaskId && !m_pendingTaskId->isEmpty();
}

void PushService::consumePendingNavigation()
{
    if (!hasPendingNavigation())
        return;
    m_parts.suppressIntro();
    // Both members are emptied before a screen opens, so a callback that asks again finds nothing
    // waiting.
    const QString taskId = *std::exchange(m_pendingTaskId, std::nullopt);
    const std::optional<QString> action = std::exchange(m_pendingAction, std::nullopt);
    // open_task leads to the dashboard and drops the id; another action, or none, opens the detail
    // screen. The id is encoded so that a/b becomes /detail/a%2Fb and stays one path segment.
    if (action == QLatin1String("open_task"))
        m_parts.go(QStringLiteral("/dashboard"));
    else
        m_parts.push(QStringLiteral("/detail/") + QString::fromUtf8(QUrl::toPercentEncoding(taskId)));
}

void PushService::clearPendingNavigation()
{
    m_pendingTaskId.reset();
    m_pendingAction.reset();
}

void PushService::holdNavigation(QString taskId, std::optional<QString> action)
{
    m_pendingTaskId = std::move(taskId);
    m_pendingAction = std::move(action);
}

} // namespace tavoni
