#pragma once

#include "app/services/consent/app_consent_service.h"
#include "app/services/legal/legal_document_service.h"
#include "app/startup/composition_basics.h"

#include <QString>

#include <functional>
#include <optional>

namespace tavoni {

namespace state {
class Overrides;
}

/// The account's consents and legal documents of one run: the AI-processing consent over the run's preferences and
/// backend, and the legal documents from the web site.
class AccountInstall
{
public:
    /// `currentUserId` reads the user of the authentication client's current session.
    AccountInstall(CompositionBasics basics, std::function<std::optional<QString>()> currentUserId);

    void install(state::Overrides &overrides);

private:
    CompositionBasics m_basics;
    AppConsentService m_consent;
    LegalDocumentService m_legal;
};

} // namespace tavoni
