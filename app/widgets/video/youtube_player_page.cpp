#include "app/widgets/video/youtube_player_page.h"

#include "app/core/json_value.h"
#include "app/core/youtube_video_id.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace tavoni {

namespace {

// The page's script. It keeps what the app asked for before the player was ready and applies it then; the app
// repeats its last request when the page says it is ready, so a request lost on either side is made good. It
// reaches the app by posting to its own window, where the bridge script hears it.
constexpr char pageScript[] = R"JS(
(function () {
  "use strict";
  var player = null;
  var ready = false;
  var pendingSeek = null;
  var pausedBeforeReady = false;

  function send(message) {
    window.postMessage({ tavoniPlayer: JSON.stringify(message) }, "*");
  }
  function validSeconds(seconds) {
    return typeof seconds === "number" && isFinite(seconds) && seconds >= 0;
  }
  function seekAndPlay(seconds) {
    player.seekTo(seconds, true);
    player.playVideo();
  }

  window.tavoniSeek = function (seconds) {
    if (!validSeconds(seconds))
      return;
    pendingSeek = seconds;
    pausedBeforeReady = false;
    if (ready)
      seekAndPlay(seconds);
  };
  window.tavoniPause = function () {
    pausedBeforeReady = true;
    pendingSeek = null;
    if (ready)
      player.pauseVideo();
  };
  window.onYouTubeIframeAPIReady = function () {
    player = new YT.Player("player", {
      videoId: %VIDEO_ID%,
      playerVars: %PLAYER_VARS%,
      events: {
        onReady: function () {
          ready = true;
          send({ type: "ready" });
          if (pausedBeforeReady)
            player.pauseVideo();
          else if (pendingSeek !== null)
            seekAndPlay(pendingSeek);
          setInterval(function () {
            if (ready)
              send({ type: "time", seconds: player.getCurrentTime() });
          }, 50);
        },
        onStateChange: function (event) {
          send({ type: "state", code: event.data });
          // A seek made before the video started may land short once it plays; one correction, not a loop.
          if (event.data === 1 && pendingSeek !== null) {
            var target = pendingSeek;
            pendingSeek = null;
            if (Math.abs(player.getCurrentTime() - target) > 1)
              player.seekTo(target, true);
          }
        },
        onError: function (event) {
          send({ type: "error", code: event.data });
        }
      }
    });
  };
})();
)JS";

// Runs in a world of its own in the page's top frame alone, where the channel's script is too: neither the page's
// scripts nor any frame it embeds can reach the bridge but through this. The service's player and whatever it
// frames post to the top window as well; only what the top frame posts to itself is handed on, in order, once the
// channel is up.
constexpr char bridgeScript[] = R"JS(
(function () {
  "use strict";
  var bridge = null;
  var outbox = [];

  function flush() {
    while (bridge && outbox.length > 0)
      bridge.post(outbox.shift());
  }
  window.addEventListener("message", function (event) {
    if (event.source !== window || !event.data || typeof event.data.tavoniPlayer !== "string")
      return;
    outbox.push(event.data.tavoniPlayer);
    flush();
  });
  if (window.qt && window.qt.webChannelTransport && window.QWebChannel) {
    new QWebChannel(window.qt.webChannelTransport, function (channel) {
      bridge = channel.objects.bridge;
      flush();
    });
  }
})();
)JS";

// A value written into the page's script: JSON, with "<" escaped so that no text can close the script element.
QString scriptValue(const QJsonValue &value)
{
    QJsonArray wrapper { value };
    QString json = QString::fromUtf8(QJsonDocument(wrapper).toJson(QJsonDocument::Compact));
    json = json.mid(1, json.size() - 2);
    return json.replace(QLatin1Char('<'), QLatin1String("\\u003c"));
}

QString originText(const QUrl &origin)
{
    return origin.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString(QUrl::FullyEncoded);
}

bool isType(const QVariantMap &message, QLatin1String type)
{
    return message.value(QStringLiteral("type")).toString() == type;
}

std::optional<int> integerOf(const QVariant &value)
{
    if (!isJsonNumber(value))
        return std::nullopt;
    const double number = value.toDouble();
    if (!isJsonInteger(value) && (!std::isfinite(number) || std::floor(number) != number))
        return std::nullopt;
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(number);
}

std::optional<int> codeOf(const QVariantMap &message, QLatin1String type)
{
    if (!isType(message, type))
        return std::nullopt;
    return integerOf(message.value(QStringLiteral("code")));
}

} // namespace

QUrl youtubePlayerPageUrl(const QUrl &origin)
{
    return QUrl(originText(origin) + QStringLiteral("/player.html"));
}

QString buildDesktopYoutubeDocument(
    const QString &videoId, double startSeconds, const QUrl &origin, const QUrl &playerApiScriptUrl)
{
    if (!isYoutubeVideoId(videoId))
        throw std::invalid_argument("videoId: not a video id");

    QJsonObject playerVars {
        { QStringLiteral("origin"), originText(origin) },
        { QStringLiteral("hl"), QStringLiteral("ko") },
        { QStringLiteral("cc_lang_pref"), QStringLiteral("ko") },
        { QStringLiteral("playsinline"), 1 },
        { QStringLiteral("rel"), 0 },
    };
    // The service takes whole seconds; a start under one second is the beginning.
    if (std::isfinite(startSeconds) && startSeconds > 0 && std::floor(startSeconds) >= 1)
        playerVars.insert(QStringLiteral("start"), std::floor(startSeconds));

    QString script = QString::fromUtf8(pageScript);
    script.replace(QLatin1String("%VIDEO_ID%"), scriptValue(videoId));
    script.replace(QLatin1String("%PLAYER_VARS%"), scriptValue(playerVars));

    return QStringLiteral("<!DOCTYPE html>\n"
                          "<html lang=\"ko\">\n"
                          "<head>\n"
                          "<meta charset=\"utf-8\">\n"
                          "<meta name=\"referrer\" content=\"strict-origin-when-cross-origin\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n"
                          "<style>\n"
                          "html, body, #player { margin: 0; width: 100%; height: 100%; overflow: hidden; "
                          "background: #000; }\n"
                          "</style>\n"
                          "</head>\n"
                          "<body>\n"
                          "<div id=\"player\"></div>\n"
                          "<script>")
        + script + QStringLiteral("</script>\n<script src=\"")
        + playerApiScriptUrl.toString(QUrl::FullyEncoded).toHtmlEscaped()
        + QStringLiteral("\"></script>\n</body>\n</html>\n");
}

QString youtubePlayerBridgeScript()
{
    return QString::fromUtf8(bridgeScript);
}

std::optional<double> desktopYoutubePosition(const QVariantMap &message)
{
    if (!isType(message, QLatin1String("time")))
        return std::nullopt;
    const QVariant seconds = message.value(QStringLiteral("seconds"));
    if (!isJsonNumber(seconds))
        return std::nullopt;
    const double value = seconds.toDouble();
    if (!std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

std::optional<int> desktopYoutubeStateCode(const QVariantMap &message)
{
    return codeOf(message, QLatin1String("state"));
}

std::optional<int> desktopYoutubeErrorCode(const QVariantMap &message)
{
    return codeOf(message, QLatin1String("error"));
}

bool isDesktopYoutubeReady(const QVariantMap &message)
{
    return isType(message, QLatin1String("ready"));
}

YoutubePlayState youtubePlayStateOfCode(int code)
{
    switch (code) {
    case -1: // unstarted
    case 0: // ended
    case 2: // paused
    case 5: // cued
        return YoutubePlayState::paused;
    case 1:
        return YoutubePlayState::playing;
    default:
        return YoutubePlayState::unknown;
    }
}

bool youtubeErrorBlocksEmbedding(int code)
{
    return code == 100 || code == 101 || code == 150 || code == 153;
}

QString youtubeSeekScript(double seconds)
{
    return QStringLiteral("window.tavoniSeek && window.tavoniSeek(%1);")
        .arg(QString::number(seconds, 'g', QLocale::FloatingPointShortest));
}

QString youtubePauseScript()
{
    return QStringLiteral("window.tavoniPause && window.tavoniPause();");
}

} // namespace tavoni
