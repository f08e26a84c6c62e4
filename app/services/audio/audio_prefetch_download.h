#pragma once

#include "platform/http/request.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace tavoni {

/// One background download of a lecture's audio from its signed link into `target`. The bytes go to a partial file
/// of its own, "<target>.prefetch.part" (0600), which becomes the target only when every announced byte came, so the
/// player never sees half a file under the target's name. `keepGoing` is asked before the download and before every
/// chunk; once it answers false the download is abandoned. Answers the bytes written, or none when the download
/// failed, came back empty or short, went past `maxBytes` (or announced more), or was abandoned; no partial file
/// stays behind then. The link goes through `network` as it is: the caller hands a plain manager, since the link
/// points at storage outside the backend.
QCoro::Task<std::optional<qint64>> downloadAudioInBackground(QNetworkAccessManager &network, QUrl url, QString target,
    std::function<bool()> keepGoing, qint64 maxBytes = http::defaultMaxResponseBytes);

/// The partial file of a background download into `target`.
inline QString prefetchPartFileOf(const QString &target)
{
    return target + QStringLiteral(".prefetch.part");
}

/// How long a background download may go without a byte before it gives up.
inline constexpr std::chrono::milliseconds prefetchStallLimit { 60000 };

} // namespace tavoni
