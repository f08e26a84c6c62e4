#pragma once

#include "app/models/lecture.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace tavoni {

class LectureRepository;

/// Tells the server once that the user opened a finished lecture for the first time. Never shows or throws
/// anything: a report that fails is simply not made.
class LectureOpenedService
{
public:
    explicit LectureOpenedService(LectureRepository &lectures);

    /// Only a finished server lecture never opened before, and never the sample lecture.
    static bool shouldRecord(const std::optional<Lecture> &lecture);
    /// Returns at once while a report of the same lecture runs.
    QCoro::Task<void> record(QString lectureId);

private:
    LectureRepository &m_lectures;
    QSet<QString> m_inFlight;
};

/// Records that a lecture was opened, without waiting: what a screen calls once the lecture has been drawn.
using LectureOpenedRecorder = std::function<void(const QString &lectureId)>;

/// The run's recorder: `LectureOpenedService::record` over the run's lecture repository, one service for the run so
/// a report under way is not sent twice.
extern const state::ServiceProvider<LectureOpenedRecorder> lectureOpenedRecorderProvider;

} // namespace tavoni
