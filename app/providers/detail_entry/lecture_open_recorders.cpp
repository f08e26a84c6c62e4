/*
 * Provides two callbacks that take a lecture id and pass it to a service, so a caller needs to
 * know neither telemetry nor sync. Each provider fetches its service once, when it builds, and the
 * callback keeps that plain pointer without owning it.
 */
#include "app/providers/detail_entry/lecture_open_recorders.h"

#include "app/services/library/sync_service.h"
#include "app/services/telemetry/telemetry_services.h"
#include "platform/async/spawn.h"
#include "platform/state/ref.h"

#include <QPointer>

namespace tavoni {

const state::ServiceProvider<LectureOpenRecorder> lectureViewRecorderProvider { QStringLiteral("lectureViewRecorder"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) {
        TelemetryServices *telemetry = ref.watch(telemetryServicesProvider)->get();
        return new state::Service<LectureOpenRecorder>(std::make_unique<LectureOpenRecorder>(
            [telemetry](const QString &lectureId) { telemetry->recordView(lectureId); }));
    } };

const state::ServiceProvider<LectureOpenRecorder> lectureAccessMarkerProvider { QStringLiteral("lectureAccessMarker"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) {
        SyncService *sync = ref.watch(syncServiceProvider)->get();
        return new state::Service<LectureOpenRecorder>(
            std::make_unique<LectureOpenRecorder>([sync](const QString &lectureId) {
                // The callback returns void and cannot await the task, so the task is spawned and
                // the caller goes on at once.
                async::spawn(sync->markAccessed(lectureId), QStringLiteral("[LectureAccess] "));
            }));
    } };

} // namespace tavoni
