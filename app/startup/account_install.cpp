/*
 * Builds the consent and legal document services once and lends them to the run's providers. The
 * consent service reaches the backend through callbacks that look it up on each request. The
 * providers borrow pointers to members, so this object must stay in place and outlive their use.
 */
#include "app/startup/account_install.h"

#include "app/services/api/api_service.h"
#include "app/startup/run_backend.h"
#include "platform/state/container.h"

namespace tavoni {

// `m_basics` is declared before `m_consent` and so is initialised first; the consent settings read
// from it, since the parameter has been moved away.
AccountInstall::AccountInstall(CompositionBasics basics, std::function<std::optional<QString>()> currentUserId)
    : m_basics(std::move(basics))
    , m_consent({ .preferences = m_basics.preferences,
          .currentUserId = std::move(currentUserId),
          .recordConsents = [run = m_basics.run](QList<ConsentItem> items, AccountStamp stamp) -> QCoro::Task<void> {
              // `run` is used before the first `co_await`: captures live in the lambda object, not
              // in the coroutine's frame, so a later use would need that object to be still alive.
              QCoro::Task<void> sending = backendOf(run).recordConsents(std::move(items), stamp);
              co_await std::move(sending);
          },
          .getConsents = [run = m_basics.run]() -> QCoro::Task<QList<ConsentRecord>> {
              QCoro::Task<QList<ConsentRecord>> asking = backendOf(run).getConsents();
              const QList<ConsentRecord> records = co_await std::move(asking);
              co_return records;
          } })
    , m_legal({ .webHost = QUrl(QStringLiteral(TAVONI_WEB_HOST_URL)) })
{
}

void AccountInstall::install(state::Overrides &overrides)
{
    // The first two providers lend the same `m_consent`, so both work on one consent state.
    overrides
        .install(consentServiceProvider,
            [this](state::Ref &) { return state::Service<ConsentService>::borrowing(&m_consent); })
        .install(aiConsentChoiceProvider,
            [this](state::Ref &) { return state::Service<AiConsentChoice>::borrowing(&m_consent); })
        .install(legalDocumentServiceProvider,
            [this](state::Ref &) { return state::Service<LegalDocumentService>::borrowing(&m_legal); });
}

} // namespace tavoni
