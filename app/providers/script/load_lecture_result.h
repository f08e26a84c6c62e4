#pragma once

#include "app/providers/lecture_completed_provider.h"
#include "app/services/library/result_data_service.h"
#include "platform/state/ref.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace tavoni {

/// A notifier of one stored result of a lecture, loaded through `load` of the run's result cache only while the
/// lecture is completed; the notifier is rebuilt when the result is rewritten or the completion changes.
template<class Notifier, class T>
Notifier *loadLectureResult(
    state::Ref &ref, const QString &lectureId, QCoro::Task<std::optional<T>> (ResultDataService::*load)(QString))
{
    ResultDataService *results = ref.watch(resultDataServiceProvider)->get();
    auto *notifier = new Notifier;
    notifier->start(loadResultIfCompleted<T>(ref, notifier, lectureId,
        [results, lectureId, load] { return results ? (results->*load)(lectureId) : detail::noResult<T>(); }));
    return notifier;
}

} // namespace tavoni
