#include "app/startup/standin_services.h"

namespace tavoni {

QCoro::Task<void> StandInServices::reconcileStartup()
{
    co_return;
}

QCoro::Task<void> StandInServices::retryPendingUserFiles()
{
    co_return;
}

QCoro::Task<void> StandInServices::ensureInstalled()
{
    co_return;
}

QCoro::Task<void> StandInServices::storageSaverSweep()
{
    co_return;
}

QCoro::Task<void> StandInServices::sweepOldRecordings()
{
    co_return;
}

QCoro::Task<void> StandInServices::initialize(state::Container &)
{
    co_return;
}

QCoro::Task<void> StandInServices::pause()
{
    co_return;
}

QCoro::Task<void> StandInServices::flush()
{
    co_return;
}

QCoro::Task<void> StandInServices::syncLectures(std::optional<QString>, bool)
{
    co_return;
}

QCoro::Task<bool> StandInServices::hasActiveUploadWork(QString)
{
    co_return false;
}

QCoro::Task<void> StandInServices::wake(QString)
{
    co_return;
}

QCoro::Task<void> StandInServices::onAppForegrounded()
{
    co_return;
}

QCoro::Task<void> StandInServices::record(QString, QString, QString)
{
    co_return;
}

} // namespace tavoni
