#pragma once

#include "platform/state/service.h"

#include <QString>

#include <functional>

namespace tavoni {

/// Something a lecture's opening sets off without waiting for it.
using LectureOpenRecorder = std::function<void(const QString &lectureId)>;

/// Counts a view of the lecture's notes (`TelemetryServices::recordView`).
extern const state::ServiceProvider<LectureOpenRecorder> lectureViewRecorderProvider;
/// Stamps the lecture's local row with the time it was opened (`SyncService::markAccessed`).
extern const state::ServiceProvider<LectureOpenRecorder> lectureAccessMarkerProvider;

} // namespace tavoni
