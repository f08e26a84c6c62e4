/*
 * Runs the sign-out, the deletion request and its cancellation for the settings screen, and keeps
 * the flags its two dialogs are bound to. The dialog actions check those flags, raise a busy flag
 * and spawn a static coroutine, which awaits a callable from m_parts and then settles the flags. A
 * successful runSubmit closes the first dialog and opens the second in one step. The object may be
 * destroyed during a wait, so the coroutines hold a QPointer and copy the callables they need
 * afterwards.
 */
#include "app/views/settings/settings_account_flows.h"

#include "app/views/settings/settings_screen_parts.h"
#include "app/views/settings/settings_texts.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"

namespace tavoni {

namespace {

const QString settingsAccountFlowsTag = QStringLiteral("[Settings] ");
// A scheduled deletion that is not there answers this.
constexpr int kNoDeletionStatus = 404;

// Only writes the log line; what the user is told is up to the calling coroutine.
void noteFailure(const QString &what, const std::exception_ptr &failure)
{
    log::write(settingsAccountFlowsTag + what + QStringLiteral(" 실패: ") + async::describeFailure(failure));
}

} // namespace

SettingsAccountFlows::SettingsAccountFlows(const SettingsScreenParts &parts, QObject *parent)
    : QObject(parent)
    , m_parts(parts)
{
}

void SettingsAccountFlows::setDeleteText(const QString &text)
{
    async::guard(settingsAccountFlowsTag, [&] {
        // The equality test stops a two-way binding from the text field from signalling its own
        // value back.
        if (text == m_deleteText)
            return;
        m_deleteText = text;
        Q_EMIT changed();
    });
}

bool SettingsAccountFlows::canDelete() const
{
    // False while a deletion is on its way even if the right word is typed, which is how
    // submitDeletion refuses a second press.
    return settings_texts::deletionConfirmed(m_deleteText) && !m_deleteSubmitting;
}

void SettingsAccountFlows::logout()
{
    async::guard(settingsAccountFlowsTag, [&] { async::spawn(runLogout(this), settingsAccountFlowsTag); });
}

void SettingsAccountFlows::cancelDeletion()
{
    async::guard(settingsAccountFlowsTag, [&] { async::spawn(runCancel(this), settingsAccountFlowsTag); });
}

void SettingsAccountFlows::openDeleteDialog()
{
    async::guard(settingsAccountFlowsTag, [&] {
        // Keeps the two dialogs from being open together, and a repeated call from wiping what the
        // user has already typed.
        if (m_deleteDialogOpen || m_scheduledDialogOpen)
            return;
        // Each opening starts blank, so the word typed for an earlier attempt cannot confirm this
        // one.
        m_deleteText.clear();
        m_deleteSubmitting = false;
        m_deleteDialogOpen = true;
        Q_EMIT changed();
    });
}

void SettingsAccountFlows::closeDeleteDialog()
{
    async::guard(settingsAccountFlowsTag, [&] {
        if (!m_deleteDialogOpen || m_deleteSubmitting)
            return;
        m_deleteDialogOpen = false;
        Q_EMIT changed();
    });
}

void SettingsAccountFlows::submitDeletion()
{
    async::guard(settingsAccountFlowsTag, [&] {
        if (!m_deleteDialogOpen || !canDelete())
            return;
        // Raised before the spawn: runSubmit lowers it when it ends, and if that came first,
        // raising it afterwards would leave the dialog locked.
        m_deleteSubmitting = true;
        Q_EMIT changed();
        async::spawn(runSubmit(this), settingsAccountFlowsTag);
    });
}

void SettingsAccountFlows::cancelScheduledDeletion()
{
    async::guard(settingsAccountFlowsTag, [&] {
        // One busy flag serves both buttons of the second dialog, so cancelling the deletion and
        // signing out exclude each other.
        if (!m_scheduledDialogOpen || m_scheduledBusy)
            return;
        m_scheduledBusy = true;
        Q_EMIT changed();
        async::spawn(runScheduledCancel(this), settingsAccountFlowsTag);
    });
}

void SettingsAccountFlows::logoutScheduled()
{
    async::guard(settingsAccountFlowsTag, [&] {
        if (!m_scheduledDialogOpen || m_scheduledBusy)
            return;
        m_scheduledBusy = true;
        Q_EMIT changed();
        async::spawn(runScheduledLogout(this), settingsAccountFlowsTag);
    });
}

QCoro::Task<void> SettingsAccountFlows::runLogout(QPointer<SettingsAccountFlows> self)
{
    // Copied while the object is known to exist; after the wait m_parts can no longer be reached
    // through a null self.
    const auto go = self->m_parts.go;
    const auto tell = self->m_parts.tell;
    try {
        QCoro::Task<bool> leaving = self->m_parts.logoutWithUnsentCheck(false);
        const bool ran = co_await std::move(leaving);
        // A false answer means that no sign-out ran, so the user stays here without a message.
        if (ran && self)
            go(QStringLiteral("/login"));
    } catch (...) {
        // A sign-out that failed must not end the app; the user may try again.
        noteFailure(QStringLiteral("로그아웃"), std::current_exception());
        if (self)
            tell(settings_texts::logoutFailed);
    }
}

QCoro::Task<void> SettingsAccountFlows::runCancel(QPointer<SettingsAccountFlows> self)
{
    const auto tell = self->m_parts.tell;
    const auto snack = self->m_parts.snack;
    try {
        QCoro::Task<void> cancelling = self->m_parts.cancelAccountDeletion();
        co_await std::move(cancelling);
        if (self)
            snack(settings_texts::deletionCancelled);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        noteFailure(QStringLiteral("삭제 취소"), failure);
        // A 404 means there was nothing to cancel, which gets its own sentence; any other failure
        // gets the general one.
        if (self)
            tell(settings_texts::statusOf(failure) == kNoDeletionStatus ? settings_texts::noDeletionPending
                                                                        : settings_texts::cancelFailed);
    }
}

QCoro::Task<void> SettingsAccountFlows::runSubmit(QPointer<SettingsAccountFlows> self)
{
    const auto tell = self->m_parts.tell;
    try {
        QCoro::Task<AccountDeletion> requesting = self->m_parts.requestAccountDeletion();
        const AccountDeletion answer = co_await std::move(requesting);
        if (!self)
            co_return;
        // All five fields change before the single signal, so bindings that read them on changed
        // find the first dialog closed and the second one open with its text.
        self->m_deleteSubmitting = false;
        self->m_deleteDialogOpen = false;
        self->m_scheduledText = settings_texts::deletionScheduled(settings_texts::graceDays(answer));
        self->m_scheduledBusy = false;
        self->m_scheduledDialogOpen = true;
        Q_EMIT self->changed();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        noteFailure(QStringLiteral("계정 삭제"), failure);
        if (!self)
            co_return;
        // The dialog stays open with the typed word, so canDelete is true again and the user can
        // retry at once.
        self->m_deleteSubmitting = false;
        Q_EMIT self->changed();
        tell(QStringLiteral("계정 삭제 실패: ") + settings_texts::failureSentence(failure));
    }
}

QCoro::Task<void> SettingsAccountFlows::runScheduledCancel(QPointer<SettingsAccountFlows> self)
{
    const auto tell = self->m_parts.tell;
    // Taken before the wait: the note shows even when the screen has gone meanwhile.
    const auto snack = self->m_parts.snack;
    try {
        QCoro::Task<void> cancelling = self->m_parts.cancelAccountDeletion();
        co_await std::move(cancelling);
        if (self) {
            self->m_scheduledBusy = false;
            self->m_scheduledDialogOpen = false;
            Q_EMIT self->changed();
        }
        snack(settings_texts::deletionCancelled);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        noteFailure(QStringLiteral("삭제 취소"), failure);
        // Unlike the success note above, a failure is shown only while the screen is there;
        // otherwise the log line is all that remains.
        if (!self)
            co_return;
        self->m_scheduledBusy = false;
        Q_EMIT self->changed();
        tell(QStringLiteral("삭제 취소 실패: ") + settings_texts::failureSentence(failure));
    }
}

QCoro::Task<void> SettingsAccountFlows::runScheduledLogout(QPointer<SettingsAccountFlows> self)
{
    const auto tell = self->m_parts.tell;
    // Taken before the wait: the sign-in screen is reached even when this screen has gone meanwhile.
    const auto go = self->m_parts.go;
    try {
        // True ends the session as the departure after a deletion; runLogout passes false for an
        // ordinary sign-out.
        QCoro::Task<bool> leaving = self->m_parts.logoutWithUnsentCheck(true);
        const bool ran = co_await std::move(leaving);
        // The sign-out did not run. The second dialog stays open and only its buttons are
        // released, so the user still has to choose.
        if (!ran) {
            if (self) {
                self->m_scheduledBusy = false;
                Q_EMIT self->changed();
            }
            co_return;
        }
        if (self) {
            self->m_scheduledDialogOpen = false;
            self->m_scheduledBusy = false;
            Q_EMIT self->changed();
        }
        go(QStringLiteral("/login"));
    } catch (...) {
        noteFailure(QStringLiteral("로그아웃"), std::current_exception());
        if (!self)
            co_return;
        self->m_scheduledBusy = false;
        Q_EMIT self->changed();
        tell(settings_texts::logoutFailed);
    }
}

} // namespace tavoni
