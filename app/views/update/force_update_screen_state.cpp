#include "app/views/update/force_update_screen_state.h"

#include "app/services/api/session_recheck_api.h"
#include "app/services/api/shell_api_adapters.h"
#include "app/shell/download_page.h"
#include "app/shell/url_launcher.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/http/request_failure.h"
#include "platform/state/provider_handle.h"

#include <QSet>
#include <QVariantMap>

#include <stdexcept>

namespace tavoni {

namespace {

const QString forceUpdateScreenStateTag = QStringLiteral("[ForceUpdate] ");
const QString kCheckConnection = QStringLiteral("연결을 확인해주세요.");
const QString kStillRequired = QStringLiteral("아직 업데이트가 필요해요.");
const QString kTryLater = QStringLiteral("잠시 뒤 다시 확인해 주세요.");
const QString kUpdateRequired = QStringLiteral("APP_UPDATE_REQUIRED");

// The error codes only our backend answers with. A body carrying one proves the request reached the backend
// itself, not a proxy or a load balancer in front of it.
bool isOurServerErrorBody(const QVariant &body)
{
    static const QSet<QString> codes {
        "INVALID_REQUEST",
        "UNSUPPORTED_FORMAT",
        "UNAUTHORIZED",
        "TOKEN_EXPIRED",
        "FORBIDDEN",
        "AI_CONSENT_REQUIRED",
        "FEATURE_DISABLED",
        "NOT_FOUND",
        "SCOPE_EMPTY",
        "SCOPE_PREPARING",
        "SEARCH_UNAVAILABLE",
        "CHAT_NOT_FOUND",
        "FOLDER_NOT_FOUND",
        "CHAT_TURN_IN_PROGRESS",
        "CHAT_GENERATION_IN_PROGRESS",
        "CHAT_QUESTION_SUPERSEDED",
        "DUPLICATE_CHUNK",
        "CHUNK_INTEGRITY_ERROR",
        "CHUNK_CONFLICT",
        "MISSING_CHUNKS",
        "UPLOAD_INTEGRITY_MISMATCH",
        "STORAGE_UNAVAILABLE",
        "STORAGE_CONFIGURATION_UNAVAILABLE",
        "UPLOAD_FINALIZATION_IN_PROGRESS",
        "UPLOAD_INTERRUPTED",
        "IDEMPOTENCY_CONFLICT",
        "STALE_UPLOAD_SESSION",
        "CANCEL_NOT_ALLOWED",
        "TASK_LEASE_LOST",
        "EXPIRED",
        "ACCOUNT_GONE",
        "FILE_TOO_LARGE",
        "FILE_TOO_LONG",
        "PDF_TOO_MANY_PAGES",
        "FILE_TOO_SHORT",
        "RATE_LIMITED",
        "UPLOAD_CONCURRENCY_LIMIT",
        "UPLOAD_PENDING_LIMIT",
        "UPLOAD_DAILY_LIMIT",
        "INTERNAL_ERROR",
        "QUIZ_CAP_REACHED",
        "DISK_FULL",
        "APP_UPDATE_REQUIRED",
        "EDIT_CONFLICT",
        "SERVER_BUSY",
    };
    const QVariant error = body.toMap().value(QStringLiteral("error"));
    return body.typeId() == QMetaType::QVariantMap && error.typeId() == QMetaType::QString
        && codes.contains(error.toString());
}

bool asksForUpdate(const QVariant &body)
{
    const QVariant error = body.toMap().value(QStringLiteral("error"));
    return body.typeId() == QMetaType::QVariantMap && error.typeId() == QMetaType::QString
        && error.toString() == kUpdateRequired;
}

/// What a failed re-check means: a message, or an empty text when the backend accepted the version.
QString messageFor(const http::RequestFailure &failure)
{
    if (!failure.hasResponse())
        return kCheckConnection;
    // Any answer that still asks for an update keeps the gate, whatever its status: closing on it would let an
    // outdated version through.
    if (failure.status() == 426 || asksForUpdate(failure.body()))
        return kStillRequired;
    if (!isOurServerErrorBody(failure.body()))
        return kTryLater;
    return {};
}

} // namespace

ForceUpdateScreenState::ForceUpdateScreenState(QObject *parent)
    : ForceUpdateScreenState(Dependencies { .downloadPage = downloadPageUrl() }, parent)
{
}

void ForceUpdateScreenState::componentComplete()
{
    async::guard(forceUpdateScreenStateTag, [&] {
        state::Container *container = state::containerServing(this);
        if (!container)
            return;
        if (!m_gate)
            m_gate = container->read(forceUpdateGateProvider);
        try {
            if (!m_api)
                m_api = container->read(sessionRecheckProvider)->get();
        } catch (const std::exception &) {
            // A run without a backend client: a re-check then fails as without a connection.
        }
        if (!m_launcher)
            m_launcher = container->read(urlLauncherProvider)->get();
    });
}

ForceUpdateScreenState::ForceUpdateScreenState(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_gate(dependencies.gate)
    , m_api(dependencies.api)
    , m_launcher(dependencies.launcher)
    , m_downloadPage(std::move(dependencies.downloadPage))
{
}

void ForceUpdateScreenState::openDownload()
{
    // A failed launch is not shown: the user can still reach the page by hand, and the screen stays.
    async::guard(forceUpdateScreenStateTag, [this] {
        if (m_launcher)
            m_launcher->openExternal(m_downloadPage);
    });
}

void ForceUpdateScreenState::confirmUpdated()
{
    async::guard(forceUpdateScreenStateTag, [this] {
        if (m_checking)
            return;
        // Taken before the request, so a gate raised again meanwhile is never closed by this older answer.
        ForceUpdateInfoPtr info = m_gate ? m_gate->current() : nullptr;
        m_checking = true;
        m_message.clear();
        Q_EMIT changed();
        async::spawn(recheck(this, std::move(info)), forceUpdateScreenStateTag);
    });
}

QCoro::Task<void> ForceUpdateScreenState::recheck(QPointer<ForceUpdateScreenState> self, ForceUpdateInfoPtr info)
{
    QString message;
    try {
        if (!self->m_api)
            throw std::runtime_error("no backend client");
        co_await self->m_api->getSessionStatus();
    } catch (const http::RequestFailure &failure) {
        message = messageFor(failure);
    } catch (...) {
        message = kCheckConnection;
    }
    if (!self || !self->stillShown())
        co_return;
    if (message.isEmpty()) {
        self->finish({});
        self->closeGateIfStillValid(info);
    } else {
        self->finish(message);
    }
}

bool ForceUpdateScreenState::stillShown() const
{
    return m_gate && m_gate->shown();
}

void ForceUpdateScreenState::finish(const QString &message)
{
    m_checking = false;
    m_message = message;
    Q_EMIT changed();
}

void ForceUpdateScreenState::closeGateIfStillValid(const ForceUpdateInfoPtr &info)
{
    if (!m_gate || m_gate->clearIfUnchanged(info))
        return;
    if (stillShown())
        finish(kStillRequired);
}

} // namespace tavoni
