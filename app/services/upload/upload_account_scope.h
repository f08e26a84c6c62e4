#pragma once

#include "app/services/upload/upload_records.h"
#include "platform/state/service.h"

#include <QString>

#include <optional>

namespace tavoni {

/// Which account the upload machinery works for right now. Every long upload step takes a token when it starts
/// and asks `isCurrent` right before each write or side effect, so nothing it does outlives a sign-out or an account
/// switch that happened while it waited. Memory only: no owner is active when the app starts. UI thread only; the
/// values change synchronously, so a check right before a write holds until the next await.
class UploadAccountScope
{
public:
    /// Makes `ownerUserId` the active owner; another owner than the active one makes every earlier token stale.
    /// Throws std::invalid_argument for an empty id.
    UploadAccountScopeToken activate(const QString &ownerUserId);
    /// The active owner's token, or none while no owner is active.
    std::optional<UploadAccountScopeToken> captureActive() const;
    /// The owner's token while it is the active owner; none for an empty id or another owner.
    std::optional<UploadAccountScopeToken> capture(const QString &ownerUserId) const;
    /// True while the token's owner is active and no switch or stop happened since it was taken.
    bool isCurrent(const UploadAccountScopeToken &token) const;
    /// Stops the owner's uploads: when it is the active owner, no owner is active afterwards and the answer is its
    /// (now stale) token; for any other owner nothing changes and the answer is none.
    std::optional<UploadAccountScopeToken> beginQuiesce(const QString &ownerUserId);
    /// Grows with every switch and stop; a stop is proven only while it stays what it was when the stop began.
    qint64 generation() const { return m_generation; }

private:
    std::optional<QString> m_owner;
    qint64 m_generation = 0;
};

/// The run's upload account scope; the composition root installs it (reading it from a container without one
/// throws).
extern const state::ServiceProvider<UploadAccountScope> uploadAccountScopeProvider;

} // namespace tavoni
