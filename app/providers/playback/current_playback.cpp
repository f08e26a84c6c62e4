/*
 * Works out which script segment and word of a lecture are being heard and signals when that
 * answer changes. Changes in the script, the audio player and the video positions all lead to
 * update(), which rebuilds the whole record through readRecord() and playbackRecordAt() and
 * compares it with the stored one. Each record is built from scratch, so the order in which the
 * sources signal does not matter.
 */
#include "app/providers/playback/current_playback.h"

#include "app/providers/audio/audio_notifier.h"
#include "app/providers/playback/youtube_playback.h"
#include "app/providers/script/script_data.h"
#include "platform/async/guard.h"

namespace tavoni {

namespace {

const QString currentPlaybackTag = QStringLiteral("[CurrentPlaybackNotifier] ");

} // namespace

PlaybackRecord playbackRecordAt(
    const QList<ScriptSegment> &segments, std::optional<double> youtubeSeconds, double audioSeconds, bool audioPlaying)
{
    PlaybackRecord record;
    // A video that has a position counts as followed even while it stands still; audio counts only
    // while it plays.
    record.following = youtubeSeconds.has_value() || audioPlaying;
    const double t = youtubeSeconds.value_or(audioSeconds);
    for (const ScriptSegment &segment : segments) {
        // Time order lets the search end here: with segments 0 to 4 and 6 to 9, t = 5 passes the
        // first, stops at the second and leaves both fields empty.
        if (segment.start > t)
            break;
        if (t < segment.end) {
            record.segmentId = segment.id;
            record.wordIndex = wordIndexAtTime(segment, t);
            break;
        }
    }
    return record;
}

CurrentPlaybackNotifier::CurrentPlaybackNotifier(state::Ref ref, QString lectureId)
    : m_lectureId(std::move(lectureId))
    , m_script(ref.watch(scriptDataProvider, m_lectureId))
    , m_audio(ref.watch(audioProvider))
    , m_youtube(ref.watch(youtubePlaybackProvider))
{
    if (m_script)
        connect(m_script, &ResultLoadState::changed, this,
            async::guarded(currentPlaybackTag, this, &CurrentPlaybackNotifier::update));
    if (m_audio) {
        connect(m_audio, &AudioNotifier::positionChanged, this,
            async::guarded(currentPlaybackTag, this, &CurrentPlaybackNotifier::update));
        connect(m_audio, &AudioNotifier::isPlayingChanged, this,
            async::guarded(currentPlaybackTag, this, &CurrentPlaybackNotifier::update));
    }
    if (m_youtube)
        connect(m_youtube, &YoutubePlaybackNotifier::positionsChanged, this,
            async::guarded(currentPlaybackTag, this, &CurrentPlaybackNotifier::update));
    // Set directly rather than through update(), so the starting record raises no signal.
    m_record = readRecord();
}

PlaybackRecord CurrentPlaybackNotifier::readRecord() const
{
    // Static, so the reference below stays valid when there is no script to read.
    static const QList<ScriptSegment> none;
    const QList<ScriptSegment> &segments = m_script && m_script->value() ? *m_script->value() : none;
    return playbackRecordAt(segments, m_youtube ? m_youtube->positionOf(m_lectureId) : std::nullopt,
        m_audio ? m_audio->positionSeconds() : 0, m_audio && m_audio->isPlaying());
}

void CurrentPlaybackNotifier::update()
{
    const PlaybackRecord next = readRecord();
    // Positions move far more often than the word heard, so most readings should end here without
    // waking the tabs.
    if (next == m_record)
        return;
    m_record = next;
    Q_EMIT changed();
}

const state::Family<CurrentPlaybackNotifier, QString> currentPlaybackProvider { QStringLiteral("currentPlayback"),
    state::Lifetime::AutoDispose,
    [](state::Ref &ref, const QString &lectureId) { return new CurrentPlaybackNotifier(ref, lectureId); } };

} // namespace tavoni
