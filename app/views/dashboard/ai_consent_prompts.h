#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>

namespace tavoni {

namespace state {
class Container;
}

class ScreenDialogs;

/// Asks for consent to AI processing again after the backend refused work for want of it: the consent dialog,
/// then, when agreed and the same account is still signed in, the consent is kept. True when it was kept; a
/// failure to keep it says so on the screen and answers false.
QCoro::Task<bool> openAiConsentRecovery(QPointer<ScreenDialogs> dialogs, QPointer<state::Container> run);

/// The snack bar "AI 처리 동의가 필요해요", which stays until dismissed, with the action "동의하기" that opens the
/// consent recovery.
void showAiConsentRequired(QPointer<ScreenDialogs> dialogs, QPointer<state::Container> run);

} // namespace tavoni
