#pragma once

#include "app/models/lecture.h"
#include "app/providers/audio/player_status.h"
#include "platform/state/subscription.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace tavoni {

namespace state {
class Container;
}
class AudioLoadNotifier;
class AudioNotifier;
class PlayerStatusNotifier;

/// The lecture screen's audio while the screen is in front: the audio of a finished lecture that is not a video is
/// loaded, and the player's status for the lecture followed. A page pushed over the screen stops what it loads and
/// watches; the last status stays for the view.
class DetailAudio : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the lecture screen's controller")
    Q_PROPERTY(tavoni::PlayerStatus status READ status NOTIFY statusChanged)

public:
    /// What the audio needs of its screen.
    struct Host
    {
        /// The screen's page is the current route.
        std::function<bool()> inFront;
    };

    explicit DetailAudio(Host host, QObject *parent = nullptr);
    /// Pauses the audio: a screen that goes leaves nothing playing.
    ~DetailAudio() override;

    void start(state::Container &run, const QString &lectureId);
    PlayerStatus status() const { return m_lastStatus; }

    /// Loads the lecture's audio when it can play and follows the player's status for it, while in front.
    void follow(const Lecture &lecture);
    void pause();
    /// Pauses and follows nothing more: the screen goes.
    void stop();

Q_SIGNALS:
    void statusChanged();

private:
    static inline const QString kTag = QStringLiteral("[Detail] ");

    Host m_host;
    QPointer<state::Container> m_run;
    QString m_lectureId;
    state::Listener<AudioNotifier> m_audio;
    state::Listener<AudioLoadNotifier> m_load;
    state::Listener<PlayerStatusNotifier> m_status;
    /// Which (lecture, enabled) the status listener follows.
    std::optional<bool> m_statusEnabled;
    PlayerStatus m_lastStatus;
};

} // namespace tavoni
