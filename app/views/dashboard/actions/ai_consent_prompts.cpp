#include "app/views/dashboard/actions/ai_consent_prompts.h"

#include "app/services/consent/ai_consent_choice.h"
#include "app/shell/error_presenter.h"
#include "app/views/root/logout_flow.h"
#include "app/widgets/screen_dialogs.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/state/container.h"

namespace tavoni {

namespace {

const QString aiConsentPromptsTag = QStringLiteral("[AiConsent] ");

std::optional<QString> signedInUser(const QPointer<state::Container> &run)
{
    return run ? run->read(sessionExitProvider)->get()->signedInUserId() : std::nullopt;
}

} // namespace

QCoro::Task<bool> openAiConsentRecovery(QPointer<ScreenDialogs> dialogs, QPointer<state::Container> run)
{
    if (!dialogs || !dialogs->isMounted() || !run)
        co_return false;
    const std::optional<QString> asker = signedInUser(run);
    QCoro::Task<bool> asked = dialogs->askAiConsent();
    const bool agreed = co_await std::move(asked);
    if (!agreed || !run || signedInUser(run) != asker)
        co_return false;
    try {
        QCoro::Task<void> kept = run->read(aiConsentChoiceProvider)->get()->setAiConsent();
        co_await std::move(kept);
        co_return true;
    } catch (const std::exception &error) {
        log::write(aiConsentPromptsTag + QStringLiteral("동의 저장 실패: ") + QString::fromUtf8(error.what()));
    }
    if (dialogs && dialogs->isMounted())
        ErrorPresenter::show(dialogs->context(), QStringLiteral("동의 저장에 실패했어요. 다시 시도해 주세요."));
    co_return false;
}

QCoro::Task<bool> passAiConsentGate(DashboardScope scope, QPointer<state::Container> run)
{
    if (!run)
        co_return false;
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
