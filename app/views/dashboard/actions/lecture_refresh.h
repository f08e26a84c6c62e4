#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>

namespace tavoni {

namespace state {
class Container;
}

/// A forced sync of the signed-in user's lecture list; nothing once the run is gone. Fails as the sync fails.
QCoro::Task<void> refreshLectures(QPointer<state::Container> run);

/// Starts `refreshLectures` without waiting for it; its failure is logged under `logTag` and shows in the list.
void requestLectureRefresh(QPointer<state::Container> run, const QString &logTag);

} // namespace tavoni
