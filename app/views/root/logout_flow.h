#pragma once

#include "platform/async/future.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <optional>

class QQuickItem;

namespace tavoni {

namespace state {
class Container;
}

/// The sign-in state as the logout flow uses it: who is signed in, and the two ways the flow ends the session.
/// Each sign-out passes through the signing-out phase and completes once the state is signed out.
class SessionExit
{
public:
    virtual ~SessionExit() = default;
    virtual std::optional<QString> signedInUserId() const = 0;
    /// The user asked to sign out.
    virtual QCoro::Task<void> logout() = 0;
    /// The user leaves after deleting the account.
    virtual QCoro::Task<void> finalizeAccountDeletion() = 0;
};

/// Served from the run's sign-in notifier; tests lend their own.
extern const state::ServiceProvider<SessionExit> sessionExitProvider;

/// The logout dialog's words.
namespace logout_texts {
inline const QString cautiousTitle = QStringLiteral("아직 올라가지 않은 녹음이 있을 수 있어요");
inline const QString body = QStringLiteral("지금 로그아웃하면 이 녹음이 이 컴퓨터에서 지워지고 되돌릴 수 없어요. "
                                           "올라간 뒤에 로그아웃하면 강의는 그대로 남아요.");
inline const QString wait = QStringLiteral("올라갈 때까지 기다리기");
inline const QString deleteAndLogout = QStringLiteral("지우고 로그아웃");
/// The title for `count` unsent recordings; a negative count (the count failed) gives the cautious title.
QString title(int count);

// When every unsent recording waits for the user, waiting would never end: the question offers to tidy them up.
inline const QString awaitingBody = QStringLiteral(
    "'정리하기'를 눌러야 올라가요. 지금 로그아웃하면 이 녹음이 이 컴퓨터에서 지워지고 되돌릴 수 없어요.");
inline const QString organize = QStringLiteral("녹음 정리하러 가기");
/// The title for `count` recordings that wait for "정리하기".
QString awaitingTitle(int count);
} // namespace logout_texts

/// The one way a screen starts a sign-out. Signing out deletes the recordings not uploaded yet, so when there are
/// any, or their count fails, the user is asked first over `context`. True when the sign-out ran; false when the
/// user chose to wait or dismissed the question (the uploads are then woken so the waiting recordings go on at
/// once), or when `context` left the screen first. When every unsent recording waits for the user, the question
/// offers to go and tidy them up instead of waiting: that answer shows the dashboard's lecture list and wakes
/// nothing. A failing sign-out reaches the caller.
async::Future<bool> logoutWithUnsentCheck(
    QQuickItem *context, state::Container &container, bool finalizeAccountDeletion = false);

/// True at once when `count` answers 0; otherwise asks whether to wait for the upload or to delete and sign out.
/// True only for the latter; false when `context` left the screen or the question was dismissed.
async::Future<bool> confirmLogoutWithUnsentRecordings(QQuickItem *context, std::function<QCoro::Task<int>()> count);

/// Signs out without a question, after the server said the account no longer exists.
async::Future<void> logoutBecauseAccountGone(state::Container &container);

} // namespace tavoni
