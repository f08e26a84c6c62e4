#pragma once

#include "platform/router/router.h"

namespace tavoni {

/// Where a view file of the app's QML module lives, from its path under app/ ("views/root/RootView.qml").
QUrl appViewUrl(const QString &pathInApp);

/// The app's route table: every screen by its path, the not-found page, the start at the boot screen and
/// "/dashboard" as home, with `redirect` deciding for every location.
router::RouterConfig appRouterConfig(router::Redirect redirect);

/// The location of the recording screen.
QString recordingLocation();

/// The location of a lecture's screen; the id is escaped, so that no id can lead to another route.
QString detailLocation(const QString &lectureId);

} // namespace tavoni
