#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>

#include <functional>

namespace tavoni {

namespace state {
class Container;
}

/// How the tour finds out whether the sample lecture is installed, and installs it when not.
struct SampleInstallChecks
{
    std::function<bool()> isInstalled;
    std::function<QCoro::Task<void>()> ensureInstalled;
};

/// The sample lecture's install as the run's services see it.
SampleInstallChecks sampleInstallChecksOf(state::Container &run);

/// Whether the sample lecture is installed and shows in the run's lecture list, installing it first when needed.
/// The list is looked at every 200 ms for up to 3 s while it loads. False, and logged, when the sample is not
/// there by then, when anything failed, or when the run went away meanwhile.
QCoro::Task<bool> ensureSampleReadyForTutorial(QPointer<state::Container> run, SampleInstallChecks checks);
QCoro::Task<bool> ensureSampleReadyForTutorial(QPointer<state::Container> run);

} // namespace tavoni
