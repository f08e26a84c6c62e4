#pragma once

#include <QString>
#include <QUrl>

namespace tavoni {

/// The page of the maker's web site that offers this platform's installer: `webHost` + "/download/linux"
/// ("/download/windows" on Windows).
QUrl downloadPageUrl(const QString &webHost);

/// The download page on the web host of the build settings.
QUrl downloadPageUrl();

} // namespace tavoni
