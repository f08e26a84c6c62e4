/*
 * Holds one active owner and a counter, and hands out both as a token. A step captures a token,
 * waits, then has it compared with the current pair before it writes. Switching or stopping raises
 * the counter, so older tokens no longer match.
 */
#include "app/services/upload/upload_account_scope.h"
#include "app/services/installed_service.h"

#include <stdexcept>

namespace tavoni {

UploadAccountScopeToken UploadAccountScope::activate(const QString &ownerUserId)
{
    if (ownerUserId.isEmpty())
        throw std::invalid_argument("빈 계정은 활성화할 수 없습니다.");
    // Activating the owner that is already active keeps its tokens valid.
    if (m_owner != ownerUserId) {
        ++m_generation;
        m_owner = ownerUserId;
    }
    return { ownerUserId, m_generation };
}

std::optional<UploadAccountScopeToken> UploadAccountScope::captureActive() const
{
    if (!m_owner)
        return std::nullopt;
    return UploadAccountScopeToken { *m_owner, m_generation };
}

std::optional<UploadAccountScopeToken> UploadAccountScope::capture(const QString &ownerUserId) const
{
    if (ownerUserId.isEmpty() || m_owner != ownerUserId)
        return std::nullopt;
    return UploadAccountScopeToken { ownerUserId, m_generation };
}

bool UploadAccountScope::isCurrent(const UploadAccountScopeToken &token) const
{
    // The owner alone is not enough: after A, B, A it matches again, while the generation went
    // from 1 to 3.
    return m_owner == token.ownerUserId && token.generation == m_generation;
}

std::optional<UploadAccountScopeToken> UploadAccountScope::beginQuiesce(const QString &ownerUserId)
{
    std::optional<UploadAccountScopeToken> token = capture(ownerUserId);
    if (!token)
        return std::nullopt;
    ++m_generation;
    m_owner.reset();
    return token;
}

const state::ServiceProvider<UploadAccountScope> uploadAccountScopeProvider { QStringLiteral("uploadAccountScope"),
    state::Lifetime::KeepAlive, requireInstalled<UploadAccountScope>("the upload account scope") };

} // namespace tavoni
