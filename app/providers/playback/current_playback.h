#pragma once

#include "app/models/script_segment.h"
#include "platform/state/family.h"
#include "platform/state/ref.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

class AudioNotifier;
class ScriptDataNotifier;
class YoutubePlaybackNotifier;

/// What the reading tabs follow: whether something of the lecture plays, and the script segment and word heard.
struct PlaybackRecord
{
    bool following = false;
    /// The segment's own number, not its place in the list.
    std::optional<qint64> segmentId;
    /// The word's place among the segment's timed words.
    std::optional<int> wordIndex;

    friend bool operator==(const PlaybackRecord &, const PlaybackRecord &) = default;
};

/// The record at the YouTube time when the lecture's video reports one, else at the audio position. A segment's end
/// is exclusive, and a time before the first segment or in a gap between two has no segment; the segments are
/// taken in time order.
PlaybackRecord playbackRecordAt(
    const QList<ScriptSegment> &segments, std::optional<double> youtubeSeconds, double audioSeconds, bool audioPlaying);

/// One lecture's playback record, told only when it changes.
class CurrentPlaybackNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    Q_PROPERTY(bool following READ following NOTIFY changed)
    /// -1 for none.
    Q_PROPERTY(int segmentId READ segmentIdOrNone NOTIFY changed)
    /// -1 for none.
    Q_PROPERTY(int wordIndex READ wordIndexOrNone NOTIFY changed)

public:
    CurrentPlaybackNotifier(state::Ref ref, QString lectureId);

    const PlaybackRecord &record() const { return m_record; }
    bool following() const { return m_record.following; }
    int segmentIdOrNone() const { return m_record.segmentId ? int(*m_record.segmentId) : -1; }
    int wordIndexOrNone() const { return m_record.wordIndex.value_or(-1); }

Q_SIGNALS:
    void changed();

private:
    PlaybackRecord readRecord() const;
    void update();

    QString m_lectureId;
    QPointer<ScriptDataNotifier> m_script;
    QPointer<AudioNotifier> m_audio;
    QPointer<YoutubePlaybackNotifier> m_youtube;
    PlaybackRecord m_record;
};

/// By lecture id.
extern const state::Family<CurrentPlaybackNotifier, QString> currentPlaybackProvider;

} // namespace tavoni
