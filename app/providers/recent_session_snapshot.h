#pragma once

#include "platform/time/instant.h"

#include <QByteArray>

#include <chrono>
#include <optional>

namespace tavoni {

/// The session seen last at start or at sign-in, kept for a short while so that a sign-out the client makes on its
/// own right after it (a ghost sign-out) can be undone once. Memory only: the text holds secrets and is never
/// written anywhere.
class RecentSessionSnapshot
{
public:
    /// How long after it was recorded the session may be brought back.
    static constexpr time::Micros usableFor = std::chrono::seconds(15);

    /// Keeps `sessionJson` and when it was seen; it may be taken once again.
    void record(QByteArray sessionJson);
    /// The session text, once, while it is at most `usableFor` old; none otherwise.
    std::optional<QByteArray> takeForResurrection();
    /// Drops the text: nothing can be brought back any more.
    void forget();

private:
    QByteArray m_json;
    std::optional<time::Micros> m_recordedAt;
    bool m_consumed = true;
};

} // namespace tavoni
