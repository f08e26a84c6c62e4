#pragma once

#include "app/providers/quiz/quiz_notifier.h"
#include "platform/state/provider.h"

namespace tavoni {

/// The quiz state of every quiz screen. One notifier for the run over the run's quiz repository: what the account
/// flows call its invalidation rebuilds it in place (`QuizNotifier::rebuild`), so screens keep their handle and
/// their follows.
extern const state::Provider<QuizNotifier> quizProvider;

} // namespace tavoni
