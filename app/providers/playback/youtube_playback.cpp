/*
 * Holds what the video players report and what other parts ask of them. Positions and play states
 * flow from a player into maps keyed by lecture, while the seek and pause bells carry requests the
 * other way, one bell object per lecture. A position is accepted only after registerLecture() has
 * made an entry for that lecture; play states need no such step. Values are stored before the
 * signal goes out, so a listener reads the new one.
 */
#include "app/providers/playback/youtube_playback.h"

#include "platform/async/guard.h"

namespace tavoni {

namespace {

const QString youtubePlaybackTag = QStringLiteral("[YoutubePlayback] ");

} // namespace

std::optional<double> YoutubePlaybackNotifier::positionOf(const QString &lectureId) const
{
    const auto found = m_positions.constFind(lectureId);
    return found == m_positions.cend() ? std::nullopt : std::optional(*found);
}

void YoutubePlaybackNotifier::registerLecture(const QString &lectureId)
{
    async::guard(youtubePlaybackTag, [&] {
        // A lecture without an entry gives nullopt, which does not equal 0.0, so a first
        // registration is stored and signalled; one already at 0 is left as it is.
        if (positionOf(lectureId) == 0.0)
            return;
        m_positions.insert(lectureId, 0.0);
        Q_EMIT positionsChanged();
    });
}

void YoutubePlaybackNotifier::report(const QString &lectureId, double seconds)
{
    async::guard(youtubePlaybackTag, [&] {
        const std::optional<double> current = positionOf(lectureId);
        // Only registerLecture() creates entries, so a late report cannot bring in a lecture that
        // no screen registered.
        if (!current || *current == seconds)
            return;
        m_positions.insert(lectureId, seconds);
        Q_EMIT positionsChanged();
    });
}

std::optional<YoutubePlayState> YoutubePlayStateNotifier::stateOf(const QString &lectureId) const
{
    const auto found = m_states.constFind(lectureId);
    return found == m_states.cend() ? std::nullopt : std::optional(*found);
}

void YoutubePlayStateNotifier::report(const QString &lectureId, YoutubePlayState state)
{
    async::guard(youtubePlaybackTag, [&] {
        // With no entry yet, even a first report of unknown differs from nullopt and is signalled.
        if (stateOf(lectureId) == state)
            return;
        m_states.insert(lectureId, state);
        Q_EMIT stateChanged(lectureId);
    });
}

void YoutubeSeekBellNotifier::ring(double seconds)
{
    async::guard(youtubePlaybackTag, [&] {
        // The first nonce is 1, which leaves 0 to mean no request. Seeking twice to the same
        // second still gives two different requests.
        m_request = Request { ++m_counter, seconds };
        Q_EMIT requestChanged();
    });
}

void YoutubeSeekBellNotifier::consume(int nonce)
{
    async::guard(youtubePlaybackTag, [&] {
        // After ring(30) and ring(90), request 2 is waiting; consume(1) then does nothing, so the
        // seek to 90 is not lost.
        if (!m_request || m_request->nonce != nonce)
            return;
        m_request.reset();
        Q_EMIT requestChanged();
    });
}

void YoutubePauseBellNotifier::ring()
{
    async::guard(youtubePlaybackTag, [&] {
        ++m_count;
        Q_EMIT countChanged();
    });
}

const state::Provider<YoutubePlaybackNotifier> youtubePlaybackProvider { QStringLiteral("youtubePlayback"),
    state::Lifetime::KeepAlive, [](state::Ref &) { return new YoutubePlaybackNotifier(); } };

const state::Provider<YoutubePlayStateNotifier> youtubePlayStateProvider { QStringLiteral("youtubePlayState"),
    state::Lifetime::KeepAlive, [](state::Ref &) { return new YoutubePlayStateNotifier(); } };

// A bell made anew counts from 1 again, so a nonce must not be kept beyond the life of its bell.
const state::Family<YoutubeSeekBellNotifier, QString> youtubeSeekBellProvider { QStringLiteral("youtubeSeekBell"),
    state::Lifetime::AutoDispose, [](state::Ref &, const QString &) { return new YoutubeSeekBellNotifier(); } };

const state::Family<YoutubePauseBellNotifier, QString> youtubePauseBellProvider { QStringLiteral("youtubePauseBell"),
    state::Lifetime::AutoDispose, [](state::Ref &, const QString &) { return new YoutubePauseBellNotifier(); } };

} // namespace tavoni
