#pragma once

#include <QString>

#include <optional>

namespace tavoni {

/// True for the internal name of a media file ("media_<13+ digit ms stamp>_…", optionally after "web_"), which
/// must never become a lecture title.
bool looksLikeInternalMediaId(const QString &title);

/// The trimmed title when it is a real title, else the trimmed fallback under the same test, else none.
std::optional<QString> sanitizeLectureTitleForUpload(
    const std::optional<QString> &title, const std::optional<QString> &fallback);

} // namespace tavoni
