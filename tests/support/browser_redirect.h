#pragma once

#include <QUrl>

namespace tavoni::test {

/// Plays the browser on `url` for one step: requests it and hands back where the answer redirects to, without
/// following it (an empty URL when there is no redirect).
QUrl redirectTarget(const QUrl &url);

} // namespace tavoni::test
