#include "app/views/root/logout_flow.h"

#include "app/providers/auth_notifier.h"
#include "app/services/upload/upload_services.h"
#include "app/theme/app_icons.h"
#include "app/theme/palette.h"
#include "app/widgets/app_dialog.h"
#include "app/widgets/dialog_answers.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/state/container.h"

#include <QPointer>
#include <QQuickItem>

namespace tavoni {

namespace {

const QString logoutFlowTag = QStringLiteral("[logout] ");

// The one place that names the notifier's ways to end a session.
async::Future<void> endSession(AuthNotifier &notifier, SignOutSource source)
{
    if (source == SignOutSource::accountDeletionFinalize)
        return notifier.finalizeAccountDeletion();
    return notifier.logout(source);
}

class NotifierSessionExit final : public SessionExit
{
public:
    explicit NotifierSessionExit(AuthNotifier *notifier)
        : m_notifier(notifier)
    {
    }

    std::optional<QString> signedInUserId() const override
    {
        return m_notifier ? m_notifier->state().userId : std::nullopt;
    }
    QCoro::Task<void> logout() override { return end(SignOutSource::explicitLogout); }
    QCoro::Task<void> finalizeAccountDeletion() override { return end(SignOutSource::accountDeletionFinalize); }

private:
    QCoro::Task<void> end(SignOutSource source)
    {
        if (!m_notifier)
            throw std::logic_error("the sign-in state is gone");
        const async::Future<void> ended = endSession(*m_notifier, source);
        co_await ended;
    }

    QPointer<AuthNotifier> m_notifier;
};

// A screen that left the window (or went away) asks nothing more and signs nothing out.
bool mounted(const QPointer<QQuickItem> &context)
{
    return context && context->window();
}

QCoro::Task<bool> confirm(QPointer<QQuickItem> context, std::function<QCoro::Task<int>()> count)
{
    int unsent = -1;
    try {
        QCoro::Task<int> counting = count();
        unsent = co_await std::move(counting);
    } catch (...) {
        // Recordings may be waiting: the question is asked with the cautious title.
        log::write(logoutFlowTag + QStringLiteral("올라가지 않은 녹음 수를 못 셈: ")
            + async::describeFailure(std::current_exception()));
    }
    if (unsent == 0)
        co_return true;
    if (!mounted(context))
        co_return false;
    AppDialogOptions options;
    options.body = logout_texts::body;
    options.titleIcon = AppDialogIcon { iconGlyph(IconRole::warning), palette::color(palette::danger) };
    const async::Future<QVariant> closed = AppDialog::show(context, logout_texts::title(unsent),
        { AppDialogAction::closing(logout_texts::wait, false, AppDialogActionVariant::Primary),
            AppDialogAction::closing(logout_texts::deleteAndLogout, true, AppDialogActionVariant::Danger) },
        options);
    const QVariant closedWith = co_await closed;
    co_return confirmAnswer(closedWith);
}

QCoro::Task<bool> runLogout(QPointer<QQuickItem> context, QPointer<state::Container> container, bool finalize)
{
    SessionExit *exit = container->read(sessionExitProvider)->get();
    UploadServices *uploads = container->read(uploadServicesProvider)->get();
    UploadCoordinatorHooks *coordinator = container->read(uploadCoordinatorProvider)->get();
    const std::optional<QString> userId = exit->signedInUserId();
    if (!mounted(context))
        co_return false;

    std::function<QCoro::Task<int>()> count = [uploads, userId] { return uploads->countUnsentRecordings(userId); };
    QCoro::Task<bool> asked = confirm(context, std::move(count));
    const bool goOn = co_await std::move(asked);
    if (!container)
        co_return false;
    if (!goOn) {
        // The user keeps the recordings: they go on uploading now rather than at the next scheduled look.
        async::spawn(coordinator->wake(userId.value_or(QString())), logoutFlowTag);
        co_return false;
    }
    if (!mounted(context))
        co_return false;
    QCoro::Task<void> signingOut = finalize ? exit->finalizeAccountDeletion() : exit->logout();
    co_await std::move(signingOut);
    co_return true;
}

QCoro::Task<void> runAccountGone(QPointer<state::Container> container)
{
    QCoro::Task<void> signingOut = container->read(sessionExitProvider)->get()->logout();
    co_await std::move(signingOut);
}

} // namespace

QString logout_texts::title(int count)
{
    return count > 0 ? QStringLiteral("녹음 %1개가 아직 올라가지 않았어요").arg(count) : cautiousTitle;
}

const state::ServiceProvider<SessionExit> sessionExitProvider { QStringLiteral("sessionExit"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) {
        return new state::Service<SessionExit>(std::make_unique<NotifierSessionExit>(ref.watch(authProvider)));
    } };

async::Future<bool> logoutWithUnsentCheck(
    QQuickItem *context, state::Container &container, bool finalizeAccountDeletion)
{
    return async::toFuture(runLogout(context, &container, finalizeAccountDeletion));
}

async::Future<bool> confirmLogoutWithUnsentRecordings(QQuickItem *context, std::function<QCoro::Task<int>()> count)
{
    return async::toFuture(confirm(context, std::move(count)));
}

async::Future<void> logoutBecauseAccountGone(state::Container &container)
{
    return async::toFuture(runAccountGone(&container));
}

} // namespace tavoni
