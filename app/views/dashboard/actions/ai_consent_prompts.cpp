/*
 * Asks the user for consent to AI processing, either before work is handed over or after the
 * backend refused it. The gate reads the stored choice first and opens the dialog only when there
 * is no consent, while the recovery asks without reading it and then confirms through the consent
 * service. The notice leads into the recovery: its button starts it as a detached task. The run,
 * the dialogs and the screen can go away during a wait, so they are checked again before they are
 * used.
 */
#include "app/views/dashboard/actions/ai_consent_prompts.h"

#include "app/services/consent/ai_consent_choice.h"
#include "app/services/consent/consent_service.h"
#include "app/services/session/refresh_guard.h"
#include "app/shell/error_presenter.h"
#include "app/widgets/screen_dialogs.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/state/container.h"

namespace tavoni {

namespace {

const QString aiConsentPromptsTag = QStringLiteral("[AiConsent] ");

} // namespace

QCoro::Task<bool> openAiConsentRecovery(QPointer<ScreenDialogs> dialogs, QPointer<state::Container> run)
{
    if (!dialogs || !dialogs->isMounted() || !run)
        co_return false;
    // Taken before the question: an answer given while another account signed in must not count for it.
    const AccountStamp stamp = RefreshGuard::captureAccount();
    QCoro::Task<bool> asked = dialogs->askAiConsent();
    const bool agreed = co_await std::move(asked);
    if (!agreed || !dialogs || !dialogs->isMounted() || !run || !RefreshGuard::isCurrentAccount(stamp))
        co_return false;
    try {
        QCoro::Task<bool> confirming = run->read(consentServiceProvider)->get()->confirmAiConsent(stamp);
        const bool confirmed = co_await std::move(confirming);
        // An agreement confirmed after the screen closed still answers false, so the caller does
        // not go on without its screen.
        co_return confirmed &&dialogs && dialogs->isMounted();
    } catch (const std::exception &error) {
        log::write(aiConsentPromptsTag + QStringLiteral("동의 저장 실패: ") + QString::fromUtf8(error.what()));
    }
    // The failure is shown only while the account that was asked is still signed in; after a
    // switch it stays in the log.
    if (dialogs && dialogs->isMounted() && RefreshGuard::isCurrentAccount(stamp))
        ErrorPresenter::show(dialogs->context(), QStringLiteral("동의 저장에 실패했어요. 다시 시도해 주세요."));
    co_return false;
}

QCoro::Task<bool> passAiConsentGate(DashboardScope scope, QPointer<state::Container> run)
{
    if (!run)
        co_return false;
    // Existing consent passes even when the screen is already gone; the mounted check matters only
    // once a question has to be asked.
    QCoro::Task<bool> asking = run->read(aiConsentChoiceProvider)->get()->hasAiConsent();
    const bool consented = co_await std::move(asking);
    if (consented)
        co_return true;
    if (!scope.mounted() || !run)
        co_return false;
    QCoro::Task<bool> question = scope.dialogs->askAiConsent();
    const bool agreed = co_await std::move(question);
    if (!scope.mounted() || !run)
        co_return false;
    AiConsentChoice *choice = run->read(aiConsentChoiceProvider)->get();
    if (agreed) {
        QCoro::Task<void> keeping = choice->setAiConsent();
        co_await std::move(keeping);
        co_return true;
    }
    QCoro::Task<void> declining = choice->declineAiConsent();
    co_await std::move(declining);
    co_return false;
}

void showAiConsentRequired(QPointer<ScreenDialogs> dialogs, QPointer<state::Container> run)
{
    if (!dialogs || !dialogs->isMounted())
        return;
    ErrorPresenter::show(dialogs->context(), QStringLiteral("AI 처리 동의가 필요해요"), QStringLiteral("동의하기"),
        [dialogs, run] { async::spawn(openAiConsentRecovery(dialogs, run), aiConsentPromptsTag); });
}

} // namespace tavoni
