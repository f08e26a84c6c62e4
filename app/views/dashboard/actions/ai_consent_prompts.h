#pragma once

#include "app/views/dashboard/actions/dashboard_actions.h"

#include <qcoro/qcorotask.h>

#include <QPointer>

namespace tavoni {

namespace state {
class Container;
}

class ScreenDialogs;

/// Asks for consent to AI processing again after the backend refused work for want of it: the consent dialog,
/// then, when agreed and the account that was signed in when it opened still is, the consent is recorded on the
/// server and on the device. True when it was recorded and the screen is still there; a refusal writes nothing; a
/// failure to record it says so on the screen and answers false.
QCoro::Task<bool> openAiConsentRecovery(QPointer<ScreenDialogs> dialogs, QPointer<state::Container> run);

/// The snack bar "AI 처리 동의가 필요해요", which stays until dismissed, with the action "동의하기" that opens the
/// consent recovery.
void showAiConsentRequired(QPointer<ScreenDialogs> dialogs, QPointer<state::Container> run);

/// The gate every flow that hands work to the AI passes first. Passes at once with consent; otherwise asks for it
/// while the screen is still there: agreeing keeps the consent and passes, anything else keeps a decline and stops.
/// A stop shows nothing; the caller ends its flow quietly. A screen gone while the question was open stops without
/// keeping an answer, since the dismissal was not the user's.
QCoro::Task<bool> passAiConsentGate(DashboardScope scope, QPointer<state::Container> run);

} // namespace tavoni
