#pragma once

#include "app/widgets/video/youtube_player_settings.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

class PlayerWebView;
struct PlayerPageMessage;
class UrlLauncher;

/// The player of one video in one web view: it loads the player page, passes on what the page reports and sends
/// it the seeks and pauses asked for. Requests made before the page is ready are kept and sent once it is, and
/// again when the page says its player is ready. Once failed, it shows its error until a new player replaces it.
class YoutubeDesktopController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// The video to play; read when the player starts.
    Q_PROPERTY(QString videoId READ videoId WRITE setVideoId NOTIFY videoIdChanged)
    /// Where the video starts, in seconds; read when the player starts.
    Q_PROPERTY(double startSeconds READ startSeconds WRITE setStartSeconds NOTIFY startSecondsChanged)
    /// Whether the screen should make the web view: the run has one and the player has not failed before it.
    Q_PROPERTY(bool viewWanted READ viewWanted NOTIFY changed)
    /// The page has loaded: the web view takes the place of the spinner.
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    /// What went wrong, shown instead of the video; empty while nothing did.
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    /// What the player needs from the run.
    struct Ports
    {
        YoutubePlayerSettings settings;
        UrlLauncher *launcher = nullptr;
    };

    explicit YoutubeDesktopController(QObject *parent = nullptr);
    ~YoutubeDesktopController() override;

    QString videoId() const { return m_videoId; }
    void setVideoId(const QString &videoId);
    double startSeconds() const { return m_startSeconds; }
    void setStartSeconds(double seconds);
    bool viewWanted() const;
    bool ready() const { return m_ready; }
    QString error() const { return m_error; }
    /// Whether the web view was put to use (and so must be let go).
    bool created() const { return m_created; }
    /// The last seek asked for, kept so that the page's "ready" repeats it.
    std::optional<double> pendingSeek() const { return m_pendingSeek; }
    bool pauseRequested() const { return m_pauseRequested; }

    /// Takes what the run offers; called once, before `start`. The screen's player does it when it is made.
    void mount(Ports ports);

    /// Starts the player in `view` (the web view, or the page item holding it); null when the web view could not
    /// be made. Only the first call counts.
    Q_INVOKABLE void start(QObject *view);
    /// Seeks to `seconds` and plays; a negative or non-finite value is ignored.
    Q_INVOKABLE void seekTo(double seconds);
    Q_INVOKABLE void pause();
    /// Opens the video's page of the service in the browser.
    Q_INVOKABLE void openWatchPage();
    /// Lets the web view go; nothing the page reports counts any more. Also done when the player is destroyed.
    void dispose();

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void videoIdChanged();
    void startSecondsChanged();
    void changed();
    /// A position the page reported, in seconds.
    void position(double seconds);
    /// A state code the page reported.
    void stateCode(int code);

private:
    void onLoaded(bool succeeded);
    void onMessage(const tavoni::PlayerPageMessage &message);
    void applyRequests();
    void fail(const QString &message);

    QString m_videoId;
    double m_startSeconds = 0;
    std::optional<Ports> m_ports;
    QPointer<PlayerWebView> m_view;
    bool m_started = false;
    bool m_created = false;
    bool m_ready = false;
    bool m_disposed = false;
    QString m_error;
    std::optional<double> m_pendingSeek;
    bool m_pauseRequested = false;
};

} // namespace tavoni
