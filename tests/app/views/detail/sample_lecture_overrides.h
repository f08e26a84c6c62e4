/*
 * Makes the result providers answer from the bundled sample files, whatever lecture id they are
 * asked for. Each override builds a notifier through loadedWith, which starts it on a task from
 * settledValue. The files are read when a provider is built, not when the overrides are added.
 */
#pragma once

#include "app/providers/notes/notes_data.h"
#include "app/providers/script/script_data.h"
#include "app/services/library/result_data_service.h"
#include "platform/state/overrides.h"
#include "platform/state/service.h"
#include "tests/app/views/detail/sample_lecture_data.h"

#include <qcoro/qcorotask.h>

namespace tavoni::test {

// Has no suspension point, and QCoro tasks start eagerly, so the value is ready when the call
// returns.
template<class T> QCoro::Task<std::optional<T>> settledValue(std::optional<T> value)
{
    co_return value;
}

// The raw pointer passes to the caller, here the provider override that returns it. T is named in
// settledValue<T> because a plain value would not let the compiler deduce T through std::optional.
template<class Notifier, class T> Notifier *loadedWith(T value)
{
    auto *notifier = new Notifier;
    notifier->start(settledValue<T>(std::move(value)));
    return notifier;
}

/// Every lecture's results answer the bundled sample lecture's notes, script, majors and boxes, at once; no result
/// cache stands behind them.
inline state::Overrides &addSampleResults(state::Overrides &overrides)
{
    return overrides
        .with(lectureNotesProvider,
            [](state::Ref &, const QString &) {
                return loadedWith<LectureNotesNotifier>(
                    LectureNotes { sampleDetailedNotes(), sampleSummary(), std::nullopt });
            })
        .with(scriptDataProvider,
            [](state::Ref &, const QString &) { return loadedWith<ScriptDataNotifier>(sampleScript()); })
        .with(majorsDataProvider,
            [](state::Ref &, const QString &) { return loadedWith<MajorsDataNotifier>(sampleMajors()); })
        .with(boxesDataProvider,
            [](state::Ref &, const QString &) { return loadedWith<BoxesDataNotifier>(sampleBoxes()); })
        .with(resultDataServiceProvider,
            [](state::Ref &) { return state::Service<ResultDataService>::borrowing(nullptr); });
}

} // namespace tavoni::test
