/*
 * Shows a stored folder notice to the account it belongs to and clears it once its bar has closed
 * for any reason but hide. Three triggers lead to showIfReady: a notice that arrives, a change of
 * the signed-in account and the app's return to the foreground. That gate lets one show coroutine
 * run at a time through m_showing, which the coroutine lowers itself when it ends. attach must run
 * first; until then the host has nothing to listen to.
 */
#include "app/views/root/upload_folder_notice_host.h"

#include "app/navigation/auth_state_source.h"
#include "app/shell/error_presenter.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/state/provider_handle.h"

namespace tavoni {

namespace {

const QString uploadFolderNoticeHostTag = QStringLiteral("[UploadFolderNoticeHost] ");

// An authenticated state with an empty id counts as signed out, so a result with a value always
// names a user.
std::optional<QString> signedInUser(const AuthState &state)
{
    if (state.phase != AuthPhase::authenticated || state.userIdOrEmpty().isEmpty())
        return std::nullopt;
    return state.userId;
}

} // namespace

UploadFolderNoticeHost::UploadFolderNoticeHost(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
}

void UploadFolderNoticeHost::attach(Sources sources)
{
    m_notice = &sources.notice;
    m_auth = &sources.auth;
    m_lifecycle = &sources.lifecycle;
    // Taken before the connections, so the first change is compared with the account that was
    // present here.
    m_signedIn = signedInUser(m_auth->current());
    connect(m_notice, &UploadFolderNotice::arrived, this,
        async::guarded(uploadFolderNoticeHostTag, [this] { showIfReady(); }));
    connect(m_auth, &AuthStateSource::changed, this,
        async::guarded(uploadFolderNoticeHostTag, [this] { onAuthChanged(); }));
    connect(m_lifecycle, &AppLifecycleSource::stateChanged, this,
        async::guarded(uploadFolderNoticeHostTag, [this](AppLifecycleState state) {
            if (state == AppLifecycleState::resumed)
                showIfReady();
        }));
    // A notice an earlier run could not show waits for no event when its account is already here.
    showIfReady();
}

void UploadFolderNoticeHost::componentComplete()
{
    QQuickItem::componentComplete();
    async::guard(uploadFolderNoticeHostTag, [&] {
        state::Container *container = state::containerServing(this);
        if (!container)
            return;
        AuthStateSource *auth = container->read(rootAuthStateProvider)->get();
        AppLifecycleSource *lifecycle = container->read(appLifecycleProvider)->get();
        if (!auth || !lifecycle)
            return;
        attach({ *container->read(uploadFolderNoticeProvider), *auth, *lifecycle });
    });
}

std::optional<QString> UploadFolderNoticeHost::readyOwner() const
{
    // The pointers are null before attach and again after a source is destroyed; both cases count
    // as not ready.
    if (!m_auth || !m_lifecycle || m_lifecycle->state() != AppLifecycleState::resumed)
        return std::nullopt;
    return signedInUser(m_auth->current());
}

void UploadFolderNoticeHost::onAuthChanged()
{
    const std::optional<QString> signedIn = signedInUser(m_auth->current());
    if (signedIn == m_signedIn)
        return;
    m_signedIn = signedIn;
    showIfReady();
}

void UploadFolderNoticeHost::showIfReady()
{
    if (m_showing || !m_notice || !readyOwner())
        return;
    // Raised before the spawn, so a trigger that comes while the bar is up returns above and no
    // second bar is started.
    m_showing = true;
    async::spawn(show(this), uploadFolderNoticeHostTag);
}

QCoro::Task<void> UploadFolderNoticeHost::show(QPointer<UploadFolderNoticeHost> self)
{
    std::optional<SnackBarClosedReason> closedBy;
    try {
        const std::optional<PendingUploadNotice> notice = self->m_notice->peek();
        // Read afresh, not passed in by showIfReady. Both optionals are tested before they are
        // compared, because two empty ones would compare equal.
        const std::optional<QString> owner = self->readyOwner();
        // A notice without an owner is never shown: nobody can tell whose folder it was.
        if (notice && owner && notice->owner == owner) {
            if (const std::optional<SnackBarController> bar = ErrorPresenter::showSuccess(self, notice->text)) {
                const async::Future<SnackBarClosedReason> closed = bar->closed();
                closedBy = co_await closed;
            }
        }
    } catch (...) {
        // Without this a failed attempt would leave the flag up and block every later notice.
        if (self)
            self->m_showing = false;
        throw;
    }
    if (!self)
        co_return;
    // A bar hidden by a later message was not seen to its end: the notice waits for the next occasion.
    if (closedBy && *closedBy != SnackBarClosedReason::hide && self->m_notice)
        self->m_notice->reset();
    self->m_showing = false;
}

} // namespace tavoni
