/*
 * Defines the keep-alive provider through which the rest of the app reaches the installed study
 * services.
 */
#include "app/services/study/study_services.h"
#include "app/services/installed_service.h"

namespace tavoni {

const state::ServiceProvider<StudyServices> studyServicesProvider { QStringLiteral("studyServices"),
    state::Lifetime::KeepAlive, requireInstalled<StudyServices>("the study services") };

} // namespace tavoni
