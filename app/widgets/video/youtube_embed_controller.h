#pragma once

#include "app/providers/playback/youtube_playback.h"
#include "app/widgets/value_list_model.h"
#include "app/widgets/video/youtube_start_gate.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

class FrameScheduler;
class UrlLauncher;
class YoutubeDesktopController;

namespace router {
class RoutePage;
}

/// The video player of one lecture: decides whether its video can play inside the app, makes a fresh desktop
/// player for it (or shows the fallback panel), holds back the new player's first positions until the video
/// reached its start, and reports play states after the frame, the latest only. It pauses the video when the
/// player is hidden or another page is pushed over its screen.
class YoutubeEmbedController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// The lecture's source: a link to the video or its bare id.
    Q_PROPERTY(QString sourceUrl READ sourceUrl WRITE setSourceUrl NOTIFY sourceChanged)
    /// False only when the service said the video may not be embedded; unknown counts as embeddable.
    Q_PROPERTY(bool embeddable READ embeddable WRITE setEmbeddable NOTIFY sourceChanged)
    /// The lecture's last known video position, in seconds; read each time a player is made.
    Q_PROPERTY(double startSeconds READ startSeconds WRITE setStartSeconds NOTIFY startSecondsChanged)
    /// Whether the player is shown; turning false pauses the video.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    /// The fallback panel stands instead of a player.
    Q_PROPERTY(bool fallback READ fallback NOTIFY playerChanged)
    /// The video the current player plays; empty with the fallback.
    Q_PROPERTY(QString videoId READ videoId NOTIFY playerChanged)
    /// Where the current player starts, in seconds.
    Q_PROPERTY(double playerStart READ playerStart NOTIFY playerChanged)
    /// The current player's key (role `playerKey`) in a row of its own, or no row with the fallback. Each player has
    /// a key of its own, so a new player always comes in a new row, with a new delegate.
    Q_PROPERTY(QAbstractItemModel *players READ playersModel CONSTANT)

public:
    /// What the player needs from its screen.
    struct Ports
    {
        FrameScheduler *frames = nullptr;
        UrlLauncher *launcher = nullptr;
        /// The item the player is drawn in: its frames time the reports, its page tells when it is covered.
        QQuickItem *item = nullptr;
    };

    explicit YoutubeEmbedController(QObject *parent = nullptr);

    QString sourceUrl() const { return m_sourceUrl; }
    void setSourceUrl(const QString &sourceUrl);
    bool embeddable() const { return m_embeddable; }
    void setEmbeddable(bool embeddable);
    double startSeconds() const { return m_startSeconds; }
    void setStartSeconds(double seconds);
    bool shown() const { return m_shown; }
    void setShown(bool shown);
    bool fallback() const { return m_fallback; }
    QString videoId() const { return m_videoId; }
    double playerStart() const { return m_gate.startSeconds(); }
    int playerKey() const { return m_playerKey; }
    const QList<int> &players() const { return m_players.rows(); }
    QAbstractItemModel *playersModel() { return &m_players; }
    const YoutubeStartGate &gate() const { return m_gate; }

    /// Chooses the first player and, after the first frame, says so with `firstFrame`. The screen's player does it
    /// when it is made.
    void mount(Ports ports);

    /// Lets every position through and seeks the current player; with none yet, the newest target waits for the
    /// player that comes. Nothing more with the fallback.
    Q_INVOKABLE void seekTo(double seconds);
    Q_INVOKABLE void pause();
    /// Chooses the player again from scratch: a fresh player with a new page.
    Q_INVOKABLE void retry();
    /// The desktop player made for `key` is ready to take seeks and pauses; one made for an older key is not.
    Q_INVOKABLE void adoptPlayer(QObject *player, int key);
    /// A position the current player reported; passed on only through the start gate.
    Q_INVOKABLE void reportPosition(double seconds);
    /// A state code the current player reported.
    Q_INVOKABLE void reportStateCode(int code);
    /// Opens the lecture's source in the browser: the link itself when it is an http or https link, else the
    /// service's page of the video it names; nothing when it names none.
    Q_INVOKABLE void openSource();

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void sourceChanged();
    void startSecondsChanged();
    void shownChanged();
    void playerChanged();
    /// A position that passed the start gate, in seconds.
    void position(double seconds);
    /// A new play state (a `YoutubePlayState` value), delivered after the frame in which it changed.
    void playState(int state);
    /// The player's first frame has been drawn.
    void firstFrame();

private:
    void choosePlayer();
    void showPlayers();
    void emitState(YoutubePlayState state);
    void followRoute();
    QQuickItem *contextItem() const;

    QString m_sourceUrl;
    bool m_embeddable = true;
    double m_startSeconds = 0;
    bool m_shown = true;

    std::optional<Ports> m_ports;
    QPointer<router::RoutePage> m_route;
    YoutubeStartGate m_gate;
    bool m_fallback = false;
    QString m_videoId;
    int m_playerKey = 0;
    ValueListModel<int> m_players { "playerKey" };
    QPointer<YoutubeDesktopController> m_player;
    std::optional<double> m_pendingSeek;
    std::optional<YoutubePlayState> m_lastState;
    // Counts the states emitted; a delivery after the frame goes ahead only for the latest.
    int m_stateSerial = 0;
};

} // namespace tavoni
