/*
 * Signs the user out, asking first when recordings may still be unsent. The public functions wrap
 * coroutines into futures: the logout path counts the recordings, shows the question if needed,
 * and then signs out, wakes the uploads or opens the lecture list, depending on the answer. A
 * second entry asks the question alone, and a third signs out without asking because the account
 * is gone. Awaits can outlast the screen and the container, so both are held by guarded pointers
 * and checked again before they are used.
 */
#include "app/views/root/logout_flow.h"

#include "app/navigation/root_navigator.h"
#include "app/providers/auth_notifier.h"
#include "app/providers/layout/pane_notifiers.h"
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
    // Finishing an account deletion has its own call on the notifier; other sources are passed on
    // to logout.
    if (source == SignOutSource::accountDeletionFinalize)
        return notifier.finalizeAccountDeletion();
    return notifier.logout(source);
}

// Lets the flow end a session without knowing the notifier. The pointer is guarded: once the
// notifier is destroyed there is no user id.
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
        // Throwing keeps a sign-out that could not happen from looking finished: runLogout then
        // does not reach its true result.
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

/// What the user made of the question about unsent recordings.
enum class UnsentAnswer { signOut, wait, organize };

/// How many recordings are not sent; -1 when the count failed, so that recordings may be waiting.
QCoro::Task<int> countOrUnknown(std::function<QCoro::Task<int>()> count)
{
    // A failed count becomes -1 and not 0, because 0 would sign the user out without a question.
    try {
        QCoro::Task<int> counting = count();
        const int counted = co_await std::move(counting);
        co_return counted;
    } catch (...) {
        log::write(logoutFlowTag + QStringLiteral("올라가지 않은 녹음 수를 못 셈: ")
            + async::describeFailure(std::current_exception()));
    }
    co_return -1;
}

/// `awaitingUser`, when given, counts the unsent recordings that wait for the user; when that is all of them, the
/// question offers to tidy them up instead of waiting for an upload that would never come.
QCoro::Task<UnsentAnswer> confirm(QPointer<QQuickItem> context, std::function<QCoro::Task<int>()> count,
    std::function<QCoro::Task<int>()> awaitingUser)
{
    QCoro::Task<int> counting = countOrUnknown(std::move(count));
    const int unsent = co_await std::move(counting);
    if (unsent == 0)
        co_return UnsentAnswer::signOut;
    int awaiting = 0;
    if (unsent > 0 && awaitingUser) {
        QCoro::Task<int> countingAwaiting = countOrUnknown(std::move(awaitingUser));
        awaiting = co_await std::move(countingAwaiting);
    }
    // The screen may have gone while counting. Without a place to ask, the answer is the one that
    // keeps the recordings.
    if (!mounted(context))
        co_return UnsentAnswer::wait;
    // With 3 unsent and 3 awaiting, the question offers tidying up; with 3 and 2 it offers
    // waiting, since one can still upload. A failed first count (-1) fails the first test, and a
    // failed second one is below the number unsent, so both fall back to waiting.
    const bool allAwaitUser = unsent > 0 && awaiting >= unsent;
    AppDialogOptions options;
    options.body = allAwaitUser ? logout_texts::awaitingBody : logout_texts::body;
    options.titleIcon = AppDialogIcon { iconGlyph(IconRole::warning), palette::color(palette::danger) };
    const QString kept = allAwaitUser ? logout_texts::organize : logout_texts::wait;
    // The keeping button closes with false and the deleting one with true, which is what the
    // checks below tell apart.
    const async::Future<QVariant> closed
        = AppDialog::show(context, allAwaitUser ? logout_texts::awaitingTitle(unsent) : logout_texts::title(unsent),
            { AppDialogAction::closing(kept, false, AppDialogActionVariant::Primary),
                AppDialogAction::closing(logout_texts::deleteAndLogout, true, AppDialogActionVariant::Danger) },
            options);
    const QVariant closedWith = co_await closed;
    if (confirmAnswer(closedWith))
        co_return UnsentAnswer::signOut;
    // Only the button leads to the list; a dismissed question leaves the user where they were.
    const bool organize = allAwaitUser && closedWith.typeId() == QMetaType::Bool && !closedWith.toBool();
    co_return organize ? UnsentAnswer::organize : UnsentAnswer::wait;
}

/// The dashboard's lecture list, where the recordings waiting for "정리하기" are.
void showLectureList(state::Container &container)
{
    // The pane is chosen first, so it is set even when no router is mounted and the navigation is
    // skipped.
    container.read(dashboardPaneProvider)->showLectures();
    if (router::Router *router = container.read(rootNavigatorProvider)->mountedRouter())
        router->go(QStringLiteral("/dashboard"));
}

QCoro::Task<bool> confirmed(QPointer<QQuickItem> context, std::function<QCoro::Task<int>()> count)
{
    // No awaiting counter is passed, so organize cannot come back and false means that the user is
    // staying.
    QCoro::Task<UnsentAnswer> asking = confirm(std::move(context), std::move(count), {});
    const UnsentAnswer answer = co_await std::move(asking);
    co_return answer == UnsentAnswer::signOut;
}

QCoro::Task<bool> runLogout(QPointer<QQuickItem> context, QPointer<state::Container> container, bool finalize)
{
    // The services are fetched before the first await, while the container is known to exist. They
    // come from it, so it is checked again after the question before they are used.
    SessionExit *exit = container->read(sessionExitProvider)->get();
    UploadServices *uploads = container->read(uploadServicesProvider)->get();
    UploadCoordinatorHooks *coordinator = container->read(uploadCoordinatorProvider)->get();
    const std::optional<QString> userId = exit->signedInUserId();
    if (!mounted(context))
        co_return false;

    // The user id is captured by value, so both counts concern the user who was signed in when the
    // flow began.
    std::function<QCoro::Task<int>()> count = [uploads, userId] { return uploads->countUnsentRecordings(userId); };
    std::function<QCoro::Task<int>()> awaiting
        = [uploads, userId] { return uploads->countRecordingsAwaitingUser(userId); };
    QCoro::Task<UnsentAnswer> asked = confirm(context, std::move(count), std::move(awaiting));
    const UnsentAnswer answer = co_await std::move(asked);
    if (!container)
        co_return false;
    if (answer == UnsentAnswer::organize) {
        showLectureList(*container);
        co_return false;
    }
    if (answer == UnsentAnswer::wait) {
        // The user keeps the recordings: they go on uploading now rather than at the next scheduled look.
        async::spawn(coordinator->wake(userId.value_or(QString())), logoutFlowTag);
        co_return false;
    }
    // The screen can disappear while the dialog is open, even after a confirming answer, so this
    // is checked once more right before signing out.
    if (!mounted(context))
        co_return false;
    QCoro::Task<void> signingOut = finalize ? exit->finalizeAccountDeletion() : exit->logout();
    // True is returned only after the sign-out has completed; an exception from it reaches the
    // caller through the future.
    co_await std::move(signingOut);
    co_return true;
}

// There is no count, question or check of a screen here: the session ends whatever is still
// unsent.
QCoro::Task<void> runAccountGone(QPointer<state::Container> container)
{
    QCoro::Task<void> signingOut = container->read(sessionExitProvider)->get()->logout();
    co_await std::move(signingOut);
}

} // namespace

QString logout_texts::title(int count)
{
    // A count of 3 is named in the title, while the -1 of a failed count gets the cautious title
    // without a number.
    return count > 0 ? QStringLiteral("녹음 %1개가 아직 올라가지 않았어요").arg(count) : cautiousTitle;
}

QString logout_texts::awaitingTitle(int count)
{
    // Used only when the count succeeded and is above zero, so it needs no cautious variant.
    return QStringLiteral("정리하지 않은 녹음 %1개가 있어요").arg(count);
}

const state::ServiceProvider<SessionExit> sessionExitProvider { QStringLiteral("sessionExit"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) {
        return new state::Service<SessionExit>(std::make_unique<NotifierSessionExit>(ref.watch(authProvider)));
    } };

async::Future<bool> logoutWithUnsentCheck(
    QQuickItem *context, state::Container &container, bool finalizeAccountDeletion)
{
    // The flag selects only the last step; the counting and the question are the same for a logout
    // and for finishing an account deletion.
    return async::toFuture(runLogout(context, &container, finalizeAccountDeletion));
}

async::Future<bool> confirmLogoutWithUnsentRecordings(QQuickItem *context, std::function<QCoro::Task<int>()> count)
{
    return async::toFuture(confirmed(context, std::move(count)));
}

async::Future<void> logoutBecauseAccountGone(state::Container &container)
{
    return async::toFuture(runAccountGone(&container));
}

} // namespace tavoni
