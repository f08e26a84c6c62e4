/*
 * Adapts the run's AuthNotifier to UploadSignIn and registers the adapter as a kept-alive service,
 * so the upload items depend on the two calls of that interface and not on the notifier.
 */
#include "app/views/dashboard/cards/upload_sign_in.h"

#include "app/providers/auth_notifier.h"

#include <QPointer>

namespace tavoni {

namespace {

class NotifierUploadSignIn final : public UploadSignIn
{
public:
    explicit NotifierUploadSignIn(AuthNotifier *notifier)
        : m_notifier(notifier)
    {
    }

    bool isSignedIn() const override
    {
        if (!m_notifier)
            return false;
        const AuthPhase phase = m_notifier->state().phase;
        return phase == AuthPhase::authenticated || phase == AuthPhase::needsConsent;
    }

    QCoro::Task<bool> refreshSessionForUpload() override
    {
        if (!m_notifier)
            co_return false;
        const async::Future<bool> refreshed = m_notifier->refreshSessionForUpload();
        co_return co_await refreshed;
    }

private:
    // Not owned: the pointer turns null when the notifier is destroyed, and both methods then
    // answer false instead of reaching into it.
    QPointer<AuthNotifier> m_notifier;
};

} // namespace

const state::ServiceProvider<UploadSignIn> uploadSignInProvider { QStringLiteral("uploadSignIn"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) {
        return new state::Service<UploadSignIn>(std::make_unique<NotifierUploadSignIn>(ref.watch(authProvider)));
    } };

} // namespace tavoni
