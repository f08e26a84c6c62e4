#pragma once

#include "app/providers/audio/audio_notifier.h"
#include "app/providers/audio/player_status.h"
#include "platform/state/family.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <utility>

namespace tavoni {

class IsOfflineNotifier;

/// Finds a lecture's local audio file; none when the lecture has none here.
using AudioFileResolver = std::function<QCoro::Task<std::optional<QString>>(QString taskId)>;

/// The run's resolver: the local audio store's.
extern const state::ServiceProvider<AudioFileResolver> audioFileResolverProvider;
/// How the player tells the play events that a lecture started; the composition root hands the recorder's.
extern const state::ServiceProvider<PlayStartRecorder> playStartRecorderProvider;

/// Loads one lecture into the player: nothing when a usable source of it is loaded already, else its local file,
/// else its stream.
class AudioLoadNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    /// The load's failure; empty unless it failed.
    Q_PROPERTY(QString error READ error NOTIFY loadingChanged)

public:
    AudioLoadNotifier(state::Ref ref, AudioNotifier &audio, AudioFileResolver resolve, QString taskId);

    bool loading() const { return m_loading; }
    QString error() const { return m_error; }

Q_SIGNALS:
    void loadingChanged();

private:
    QCoro::Task<void> load(state::Ref ref, QPointer<AudioNotifier> audio, AudioFileResolver resolve, QString taskId);

    bool m_loading = true;
    QString m_error;
};

/// By lecture id, while the detail screen of a playable lecture watches it.
extern const state::Family<AudioLoadNotifier, QString> audioLoadProvider;

/// A lecture's audio as the player pill shows it. Recomputed when the load ends, when the loaded and needs-Wi-Fi
/// flags change and when the connection comes or goes, never for a position tick.
class PlayerStatusNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    Q_PROPERTY(tavoni::PlayerStatus status READ status NOTIFY statusChanged)

public:
    /// Not enabled: no status.
    explicit PlayerStatusNotifier(QObject *parent = nullptr);
    PlayerStatusNotifier(AudioNotifier &audio, AudioLoadNotifier &load, IsOfflineNotifier &offline, QString taskId);

    PlayerStatus status() const { return m_status; }

Q_SIGNALS:
    void statusChanged();

private:
    void update();

    QPointer<AudioNotifier> m_audio;
    QPointer<AudioLoadNotifier> m_load;
    QPointer<IsOfflineNotifier> m_offline;
    QString m_taskId;
    PlayerStatus m_status;
};

/// By (lecture id, enabled).
extern const state::Family<PlayerStatusNotifier, std::pair<QString, bool>> playerStatusProvider;

} // namespace tavoni
