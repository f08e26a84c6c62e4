#pragma once

#include "app/providers/playback/youtube_playback.h"
#include "platform/state/family.h"
#include "platform/state/ref.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

class AudioNotifier;

/// Tells a lecture's notes and script tabs to follow the place being heard again after a jump put their following
/// on hold: it rings when playback really starts again — the audio starts playing, the video is sought, or a
/// paused video plays again. A state that merely repeats rings nothing.
class FollowResumeNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    /// Every change is the signal; the value means nothing.
    Q_PROPERTY(int count READ count NOTIFY rung)

public:
    FollowResumeNotifier(
        AudioNotifier &audio, YoutubeSeekBellNotifier &seekBell, YoutubePlayStateNotifier &states, QString lectureId);

    int count() const { return m_count; }
    /// The tabs put their following on hold: a known video state becomes the one to compare with.
    Q_INVOKABLE void markHoldBaseline();

Q_SIGNALS:
    void rung();

private:
    void ring();
    void onPlayState(const QString &lectureId);

    QPointer<YoutubePlayStateNotifier> m_states;
    QString m_lectureId;
    int m_count = 0;
    bool m_audioPlaying = false;
    std::optional<YoutubePlayState> m_holdBaseline;
};

/// By lecture id, while a notes or script tab of the lecture listens.
extern const state::Family<FollowResumeNotifier, QString> followResumeProvider;

} // namespace tavoni
