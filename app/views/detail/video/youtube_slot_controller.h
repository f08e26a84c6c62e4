#pragma once

#include "app/views/detail/layout/detail_layout.h"
#include "app/widgets/scroll_metrics.h"
#include "app/widgets/youtube_slot_policy.h"
#include "platform/async/guard.h"
#include "platform/state/subscription.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QQuickItem;
class QVariantAnimation;

namespace tavoni {

namespace state {
class Container;
}
class PlayerScrollControl;
class ReadingWidthNotifier;
class YoutubePauseBellNotifier;
class YoutubePlaybackNotifier;
class YoutubePlayStateNotifier;
class YoutubeSeekBellNotifier;

/// The detail screen's side of a video lecture's player: how big the phone slot is and how it folds away (pushed
/// up by the reading lists, snapped open or shut when a scroll ends, folded by a lack of height or while the pager
/// stands on the study pages), when the video is paused, and what becomes of a seek that arrives while the slot
/// cannot play it. The screen's controller owns it, tells it of every layout and hands in what it needs to know.
class YoutubeSlotController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the lecture screen's controller")
    /// The lecture is a video with an address: the screen shows a slot for it.
    Q_PROPERTY(bool present READ present NOTIFY lectureChanged)
    Q_PROPERTY(QString sourceUrl READ sourceUrl NOTIFY lectureChanged)
    Q_PROPERTY(bool embeddable READ embeddable NOTIFY lectureChanged)
    /// The phone slot at its full size; the area shows only `visibleHeight` of it, cut away from the top.
    Q_PROPERTY(double slotWidth READ slotWidth NOTIFY geometryChanged)
    Q_PROPERTY(double slotHeight READ slotHeight NOTIFY geometryChanged)
    Q_PROPERTY(double visibleHeight READ visibleHeight NOTIFY geometryChanged)
    /// Whether the player counts as shown; turning false pauses it.
    Q_PROPERTY(bool playerVisible READ playerVisible NOTIFY geometryChanged)
    /// A `YoutubeFoldReason`.
    Q_PROPERTY(int foldReason READ foldReasonValue NOTIFY foldChanged)
    /// The player in the slot, once made: an object with `seekTo(double)` and `pause()`.
    Q_PROPERTY(QObject *player READ player WRITE setPlayer NOTIFY playerChanged)
    /// The item the player sits in: the phone area's or the open pane's, whichever layout is up. Null while
    /// neither is.
    Q_PROPERTY(QQuickItem *host READ host WRITE setHost NOTIFY hostChanged)

public:
    /// What the slot needs of its screen.
    struct Host
    {
        std::function<std::optional<DetailShape>()> shape;
        std::function<DetailLayout()> layout;
        /// The chat or the quiz is the selected side.
        std::function<bool()> studyShown;
        std::function<double()> viewportHeight;
        /// Where the phone pager stands, in pages (its first page while it is not laid out).
        std::function<double()> pagerPage;
        /// The screen's page is the current route and nothing lies over it.
        std::function<bool()> inFront;
        std::function<bool()> reducedMotion;
        /// Runs after the current frame, and not at all once the screen is gone.
        std::function<void(std::function<void()>)> afterFrame;
        /// Opens the collapsed side pane.
        std::function<void()> openPane;
    };

    YoutubeSlotController(PlayerScrollControl *scrollControl, QObject *parent = nullptr);
    ~YoutubeSlotController() override;

    /// Starts listening to the lecture's bells and play state in `run`.
    void start(state::Container &run, const QString &lectureId, Host host);
    /// The lecture as the list has it now.
    void setLecture(bool youtube, const QString &sourceUrl, std::optional<bool> embeddable);

    /// Every layout of the screen: the slot's size, the fold reason, the lack of room, what the lists may move.
    void build();
    /// A new layout shape: the slot shows fully again and the pane is no longer open.
    void shapeChanged();
    /// The phone pager moved.
    void pagerMoved();
    /// The wide pane reports whether its opening has finished.
    void setPaneFullyOpen(bool fullyOpen);
    /// Brings the slot fully into view; `locked`, a drag of a list cannot stop it.
    void expand(bool locked = false);

    bool present() const { return m_youtube && !m_sourceUrl.isEmpty(); }
    QString sourceUrl() const { return m_sourceUrl; }
    bool embeddable() const { return m_embeddable.value_or(true); }
    double slotWidth() const { return m_slotWidth; }
    double slotHeight() const;
    double visibleHeight() const;
    bool playerVisible() const;
    YoutubeFoldReason foldReason() const { return m_foldReason; }
    int foldReasonValue() const { return int(m_foldReason); }
    QObject *player() const { return m_player; }
    void setPlayer(QObject *player);
    QQuickItem *host() const { return m_hostItem; }
    void setHost(QQuickItem *host);

    /// The slot's height at `width` (the wide pane's video).
    Q_INVOKABLE double heightFor(double width) const
    {
        return async::guard(QStringLiteral("[YoutubeSlot] "), [&] { return youtubeViewport(width).height(); });
    }
    /// Where a new player starts: the lecture's last reported position.
    Q_INVOKABLE double startSeconds() const;
    /// The player's accepted positions and play states (a `YoutubePlayState`).
    Q_INVOKABLE void reportPosition(double seconds);
    Q_INVOKABLE void reportPlayState(int state);
    /// The player drew its first frame: a waiting seek may run now.
    Q_INVOKABLE void firstFrame();

    std::optional<double> pendingSeek() const { return m_pendingSeek; }
    bool fullyShown() const;
    double forceAmount() const;
    // The two animations, for tests that drive them to their end.
    QVariantAnimation *snapAnimation() const { return m_snap; }
    QVariantAnimation *forceAnimation() const { return m_force; }

Q_SIGNALS:
    void lectureChanged();
    void geometryChanged();
    void foldChanged();
    void playerChanged();
    void hostChanged();

private:
    void foldReasonChanged(YoutubeFoldReason reason);
    void noRoomChanged(bool noRoom);
    void snap(const ScrollMetrics &metrics);
    void dragStarted();
    void animateHidden(int durationMs, double target, bool locked, bool easeOut);
    void hiddenChanged();
    void checkFullyShown();
    void seekBellRang();
    void playStateChanged(const QString &lectureId);
    void resolvePendingSeek();
    void pausePlayer();
    bool paused() const;
    double studyFold() const;
    double hidden() const;
    bool reduced() const;
    void afterFrame(std::function<void()> action);

    PlayerScrollControl *m_scrollControl;
    Host m_host;
    QString m_lectureId;
    QPointer<state::Container> m_run;
    state::Listener<YoutubeSeekBellNotifier> m_seekBell;
    state::Listener<YoutubePauseBellNotifier> m_pauseBell;
    state::Listener<YoutubePlayStateNotifier> m_playState;
    state::Listener<YoutubePlaybackNotifier> m_playback;
    state::Listener<ReadingWidthNotifier> m_readingWidth;

    bool m_youtube = false;
    QString m_sourceUrl;
    std::optional<bool> m_embeddable;
    QPointer<QObject> m_player;
    QQuickItem *m_hostItem = nullptr;

    double m_slotWidth = 0;
    YoutubeFoldReason m_foldReason = YoutubeFoldReason::none;
    std::optional<bool> m_noRoom;
    bool m_scrollFolded = false;
    bool m_studyFolded = false;
    bool m_wasFullyShown = false;
    bool m_paneFullyOpen = false;
    std::optional<double> m_pendingSeek;

    QVariantAnimation *m_snap;
    QVariantAnimation *m_force;
    double m_forceValue = 0;
    bool m_snapLocked = false;
    int m_snapGeneration = 0;
    /// The generation of the unfold the running animation belongs to.
    int m_runningGeneration = 0;
};

} // namespace tavoni
