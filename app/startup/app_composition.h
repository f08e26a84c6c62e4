#pragma once

#include <QStringList>

struct TavoniAppContext;

namespace tavoni {

/// The composition root: installs the error hooks, makes the app's one set of long-lived objects (runtime,
/// preferences, sign-in state, lifecycle, start-up screens) with the host's engine as their owner, shows the boot
/// splash and starts the start-up sequence on the event loop. Returns 0 once the start-up is scheduled.
int startApplication(const TavoniAppContext &context, QStringList arguments);

} // namespace tavoni
