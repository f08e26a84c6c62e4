/*
 * Defines the providers for the library services and the sample lecture installer; both go through
 * `requireInstalled` with a text naming the service, so no implementation is created here.
 */
#include "app/services/library/library_services.h"
#include "app/services/installed_service.h"

namespace tavoni {

const state::ServiceProvider<LibraryServices> libraryServicesProvider { QStringLiteral("libraryServices"),
    state::Lifetime::KeepAlive, requireInstalled<LibraryServices>("the library services") };

const state::ServiceProvider<SampleLectureInstaller> sampleLectureInstallerProvider { QStringLiteral(
                                                                                          "sampleLectureInstaller"),
    state::Lifetime::KeepAlive, requireInstalled<SampleLectureInstaller>("the sample lecture installer") };

} // namespace tavoni
