/*
 * Builds a small JavaScript video player as text and hands it out through a route of the fake
 * backend. The request's query decides one switch in that text, whether a player reports ready by
 * itself or waits to be told. In the page, running the script sets `window.YT` and then calls
 * `onYouTubeIframeAPIReady` if the page has already defined it, so the page must define that
 * function before the script loads. Making a player replaces `window.fakeVideoPlayer`, which
 * therefore steers the player made last.
 */
#include "tests/fakebackend/fake_video_player_api.h"

namespace tavoni::fakebackend {

namespace {

// The service's player as far as the app's page uses it: a player made in an element, its events, seeking,
// playing, pausing and the current time, which runs while it plays.
constexpr char script[] = R"JS(
(function () {
  "use strict";
  var holdReady = %HOLD_READY%;

  function Player(elementId, options) {
    var self = this;
    var events = options.events || {};
    var vars = options.playerVars || {};
    var time = typeof vars.start === "number" ? vars.start : 0;
    var playingSince = null;
    var state = -1;
    var isReady = false;

    var element = document.getElementById(elementId);
    element.style.cssText = "display:flex;flex-direction:column;align-items:center;justify-content:center;" +
      "gap:8px;background:#1f3a5f;color:#fff;font-family:sans-serif";
    var title = document.createElement("div");
    title.style.fontSize = "18px";
    title.textContent = "Fake video " + options.videoId;
    var clock = document.createElement("div");
    clock.style.fontSize = "40px";
    element.appendChild(title);
    element.appendChild(clock);

    function now() {
      return playingSince === null ? time : time + (Date.now() - playingSince) / 1000;
    }
    function freeze() {
      time = now();
      playingSince = null;
    }
    function draw() {
      var seconds = Math.floor(now());
      clock.textContent = Math.floor(seconds / 60) + ":" + ("0" + (seconds % 60)).slice(-2) +
        (state === 1 ? " \u25B6" : " \u275A\u275A");
    }
    function changeState(code) {
      freeze();
      if (code === 1)
        playingSince = Date.now();
      state = code;
      draw();
      if (events.onStateChange)
        events.onStateChange({ target: self, data: code });
    }

    this.seekTo = function (seconds) {
      var playing = state === 1;
      freeze();
      time = seconds;
      if (playing)
        playingSince = Date.now();
      draw();
    };
    this.playVideo = function () {
      if (state !== 1)
        changeState(1);
    };
    this.pauseVideo = function () {
      if (state !== 2)
        changeState(2);
    };
    this.getCurrentTime = function () {
      return now();
    };

    window.fakeVideoPlayer = {
      ready: function () {
        if (isReady)
          return;
        isReady = true;
        if (events.onReady)
          events.onReady({ target: self });
        // Nothing asked of it when it became ready: the video waits, cued.
        if (state === -1)
          changeState(5);
      },
      setTime: function (seconds) {
        self.seekTo(seconds);
      },
      setState: changeState,
      fail: function (code) {
        if (events.onError)
          events.onError({ target: self, data: code });
      }
    };
    setInterval(draw, 200);
    draw();
    if (!holdReady)
      setTimeout(window.fakeVideoPlayer.ready, 50);
  }

  window.YT = { Player: Player };
  if (typeof window.onYouTubeIframeAPIReady === "function")
    window.onYouTubeIframeAPIReady();
})();
)JS";

} // namespace

// The switch ends up as a bare JavaScript literal, so with true the line reads `var holdReady =
// true;` and the 50 ms timer that would call `ready` is not set.
std::string fakeVideoPlayerApiScript(bool holdReady)
{
    std::string text = script;
    const std::string mark = "%HOLD_READY%";
    // Just the first occurrence is replaced, so the mark has to appear exactly once in the script.
    // If it were renamed there and not here, `find` would give `npos` and `replace` would throw
    // `std::out_of_range`.
    text.replace(text.find(mark), mark.size(), holdReady ? "true" : "false");
    return text;
}

// The handler captures nothing and builds the script anew for each request, so one page can load
// the held variant while another loads the self-starting one.
void serveFakeVideoPlayerApi(FakeBackend &backend)
{
    backend.on("GET", fakeVideoPlayerApiPath, [](const RecordedRequest &request) {
        Reply reply;
        reply.contentType = "text/javascript; charset=utf-8";
        // The text is looked for anywhere in the query, so other parameters may stand before or
        // after it; an empty query gives the player that becomes ready by itself.
        reply.body = fakeVideoPlayerApiScript(request.query.find("ready=manual") != std::string::npos);
        return reply;
    });
}

} // namespace tavoni::fakebackend
