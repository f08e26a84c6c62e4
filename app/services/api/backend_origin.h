#pragma once

#include <QUrl>

namespace tavoni {

/// Whether `url` points at the same scheme, host and port as `base`. Only the backend's own origin gets the bearer
/// token and the app headers: a signed storage link must never see them.
bool isSameOrigin(const QUrl &url, const QUrl &base);

} // namespace tavoni
