#pragma once

#include "platform/async/future.h"

class QQuickItem;

namespace tavoni {

/// The question for consent to AI processing, asked before anything goes to the AI: "거절" or "동의하고 시작하기".
/// A click outside does not close it; its privacy line opens "/legal/privacy" above it, during which the dialog
/// steps aside and comes back unanswered. True only for "동의하고 시작하기"; false without a window to show in.
async::Future<bool> showAiConsentDialog(QQuickItem *context);

} // namespace tavoni
