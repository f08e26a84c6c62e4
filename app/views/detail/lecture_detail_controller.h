#pragma once

#include "app/models/intro_tour.h"
#include "app/providers/audio/player_status.h"
#include "app/views/detail/entry/lecture_detail_logic.h"
#include "app/views/detail/layout/detail_layout.h"
#include "app/views/detail/player/player_scroll_control.h"
#include "app/views/detail/video/youtube_slot_controller.h"
#include "platform/state/subscription.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace tavoni {

namespace router {
class RoutePage;
}
namespace state {
class Container;
}
class AudioLoadNotifier;
class AudioNotifier;
class DetailPaneNotifier;
class FrameScheduler;
class LectureListNotifier;
class NavigationNotifier;
class NoteJumpNotifier;
class PlayerStatusNotifier;
class SectionJumpNotifier;
class TabTopNotifier;

/// The lecture screen's state: what the route asked for, the lecture from the list, the layout decision and its
/// resets, the phone pager kept in step with the navigation state both ways, the past chats, the side pane, the
/// guided tour's room, the audio it loads while in front, the back key while a quiz is solved and the review
/// prompt. The views only lay out what it says and hand it the user's presses.
class LectureDetailController : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    /// The screen's page; read once for its parameters, then followed for being in front.
    Q_PROPERTY(tavoni::router::RoutePage *route READ route WRITE setRoute NOTIFY routeChanged)
    /// The width of the screen's body, from which the layout is decided.
    Q_PROPERTY(double viewportWidth READ viewportWidth WRITE setViewportWidth NOTIFY viewportChanged)
    Q_PROPERTY(double viewportHeight READ viewportHeight WRITE setViewportHeight NOTIFY viewportChanged)
    Q_PROPERTY(QString lectureId READ lectureId NOTIFY routeChanged)

    /// A `DetailContent`, read as int (Qt 6.4's compiled bindings fail on a property typed with the enum itself).
    Q_PROPERTY(int content READ contentValue NOTIFY contentChanged)
    Q_PROPERTY(QString title READ title NOTIFY lectureChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY lectureChanged)
    /// The lecture's folder id; none for a lecture in no folder.
    Q_PROPERTY(QVariant folderId READ folderId NOTIFY lectureChanged)
    Q_PROPERTY(bool isYoutube READ isYoutube NOTIFY lectureChanged)
    /// The video's address for a video lecture; empty otherwise.
    Q_PROPERTY(QString youtubeSource READ youtubeSource NOTIFY lectureChanged)
    Q_PROPERTY(bool isSample READ isSample NOTIFY routeChanged)

    Q_PROPERTY(tavoni::DetailLayout layout READ layout NOTIFY layoutChanged)
    Q_PROPERTY(int shape READ shapeValue NOTIFY layoutChanged)
    Q_PROPERTY(bool paneOpen READ paneOpen NOTIFY layoutChanged)

    /// The navigation state's page (a `PhonePill`), reading tab and study side.
    Q_PROPERTY(int pill READ pillValue NOTIFY viewChanged)
    Q_PROPERTY(int readTab READ readTab NOTIFY viewChanged)
    Q_PROPERTY(bool chatSelected READ chatSelected NOTIFY viewChanged)
    Q_PROPERTY(bool studyShown READ studyShown NOTIFY viewChanged)
    /// The page the pager starts on.
    Q_PROPERTY(int initialPage READ initialPage CONSTANT)
    /// Where the pager stands, in pages (written by the pager as it moves).
    Q_PROPERTY(double pagerPosition READ pagerPosition WRITE setPagerPosition NOTIFY pagerPositionChanged)

    Q_PROPERTY(bool pastChatsOpen READ pastChatsOpen NOTIFY pastChatsChanged)
    /// The past chats' list is made the first time it opens and kept from then on.
    Q_PROPERTY(bool chatPanelBuilt READ chatPanelBuilt NOTIFY pastChatsChanged)

    Q_PROPERTY(tavoni::PlayerStatus playerStatus READ playerStatus NOTIFY playerStatusChanged)
    Q_PROPERTY(tavoni::PlayerScrollControl *scrollControl READ scrollControl CONSTANT)
    /// The video lecture's slot: its size, its folding and the seeks waiting for it.
    Q_PROPERTY(tavoni::YoutubeSlotController *youtube READ youtube CONSTANT)

    Q_PROPERTY(bool tourOn READ tourOn NOTIFY tourChanged)
    Q_PROPERTY(QVariant tourRequest READ tourRequestValue NOTIFY routeChanged)
    /// An `IntroTourPlacement` for the tour's layout: floating while the card floats.
    Q_PROPERTY(int tourPlacement READ tourPlacementValue NOTIFY tourChanged)
    Q_PROPERTY(bool tourFloats READ tourFloats NOTIFY tourChanged)
    Q_PROPERTY(double tourCardHeight READ tourCardHeight WRITE setTourCardHeight NOTIFY tourChanged)
    Q_PROPERTY(double tourReserve READ tourReserve NOTIFY tourChanged)
    /// The floating card's room above the bottom edge, kept clear for the player.
    Q_PROPERTY(double tourCardBottom READ tourCardBottom NOTIFY tourChanged)

    /// Whether the back key must not leave now (a quiz is being solved where the study side shows).
    Q_PROPERTY(bool blocksPop READ blocksPop NOTIFY blocksPopChanged)

public:
    explicit LectureDetailController(QQuickItem *parent = nullptr);
    /// Pauses the audio and drops this lecture's jumps no tab took, so they do not fire at the next opening.
    ~LectureDetailController() override;

    router::RoutePage *route() const { return m_route; }
    void setRoute(router::RoutePage *route);
    double viewportWidth() const { return m_viewport.width(); }
    void setViewportWidth(double width);
    double viewportHeight() const { return m_viewport.height(); }
    void setViewportHeight(double height);
    QString lectureId() const { return m_args.lectureId; }

    DetailContent content() const { return m_content; }
    int contentValue() const { return int(m_content); }
    QString title() const;
    QString subtitle() const;
    QVariant folderId() const;
    bool isYoutube() const;
    QString youtubeSource() const;
    bool isSample() const;

    DetailLayout layout() const { return m_layout; }
    int shapeValue() const { return int(m_layout.shape); }
    bool paneOpen() const;

    PhonePill pill() const;
    int pillValue() const { return int(pill()); }
    int readTab() const;
    bool chatSelected() const;
    bool studyShown() const;
    int initialPage() const { return int(m_initialPill); }
    double pagerPosition() const { return m_pagerPosition; }
    void setPagerPosition(double position);

    bool pastChatsOpen() const { return m_pastChatsOpen; }
    bool chatPanelBuilt() const { return m_chatPanelBuilt; }
    PlayerStatus playerStatus() const { return m_lastPlayerStatus; }
    PlayerScrollControl *scrollControl() const { return m_scrollControl; }
    YoutubeSlotController *youtube() const { return m_youtube; }

    bool tourOn() const { return m_tourOn; }
    QVariant tourRequestValue() const;
    IntroTourPlacement tourPlacement() const;
    int tourPlacementValue() const { return int(tourPlacement()); }
    bool tourFloats() const;
    double tourCardHeight() const { return m_tourCardHeight; }
    void setTourCardHeight(double height);
    double tourReserve() const;
    double tourCardBottom() const;

    bool blocksPop() const;

    /// The screen's part of a pill press (the pill bar already showed the page): the study pages pause the audio,
    /// and the quiz closes the past chats.
    Q_INVOKABLE void phonePillPressed(int pill);
    /// The pager settled on `page` by a swipe; ignored while the screen itself moves it.
    Q_INVOKABLE void pagerReported(int page);
    /// A move the screen asked with `pageRequested(…, true)` has ended.
    Q_INVOKABLE void pageAnimationEnded();
    /// Opens or closes the past chats; opening selects the chat first and reloads the lecture's chats.
    Q_INVOKABLE void toggleChatPanel();
    Q_INVOKABLE void closePastChats();
    /// The side pane's tab bar.
    Q_INVOKABLE void chatTabChosen();
    Q_INVOKABLE void quizTabChosen();
    /// Collapsing while the study side shows goes back to the reading side first.
    Q_INVOKABLE void setPaneCollapsed(bool collapsed);
    /// Ctrl+\: collapses or opens the pane on a wide screen in front; answers whether it was taken.
    Q_INVOKABLE bool paneShortcut();
    /// The wide split reports the pane fully open or not.
    Q_INVOKABLE void setPaneFullyOpen(bool fullyOpen);
    /// The list's retry: reads it again from the server.
    Q_INVOKABLE void retryList();
    /// The router held a back press: leaves the quiz being solved for the quiz list.
    Q_INVOKABLE void popBlocked();
    Q_INVOKABLE void closeTour();

Q_SIGNALS:
    void routeChanged();
    void viewportChanged();
    void lectureChanged();
    void contentChanged();
    void layoutChanged();
    void viewChanged();
    void pagerPositionChanged();
    void pastChatsChanged();
    void playerStatusChanged();
    void tourChanged();
    void blocksPopChanged();
    /// The pager is to show `page`, gliding (350 ms) or at once.
    void pageRequested(int page, bool animated);

protected:
    void componentComplete() override;

private:
    static inline const QString kTag = QStringLiteral("[Detail] ");

    void start();
    void listen();
    void takeList();
    void takeView();
    void takePane();
    void decideLayout();
    void shapeChanged(std::optional<DetailShape> previous);
    void followAudio();
    void openYoutubeOnce();
    void scheduleReview();
    void askForReviewIfEarned();
    bool canRequestReview() const;
    void movePageTo(PhonePill pill);
    void applyPill(PhonePill pill);
    void pauseAudio();
    void afterFrame(std::function<void()> action);
    bool inFront() const;
    bool isCompleted() const;
    void noteJumpArrived();
    void tabTopArrived();
    void updateBlocksPop();

    QPointer<router::RoutePage> m_route;
    DetailRouteArgs m_args;
    PhonePill m_initialPill = PhonePill::glance;
    QSizeF m_viewport;
    QPointer<state::Container> m_run;
    FrameScheduler *m_frames = nullptr;
    std::vector<QMetaObject::Connection> m_connections;

    state::Listener<LectureListNotifier> m_list;
    state::Listener<NavigationNotifier> m_navigation;
    state::Listener<DetailPaneNotifier> m_pane;
    state::Listener<AudioNotifier> m_audio;
    state::Listener<NoteJumpNotifier> m_noteJumps;
    state::Listener<SectionJumpNotifier> m_sectionJumps;
    state::Listener<TabTopNotifier> m_tabTop;
    state::Listener<AudioLoadNotifier> m_audioLoad;
    state::Listener<PlayerStatusNotifier> m_playerStatus;
    /// Which (lecture, enabled) the status listener follows.
    std::optional<bool> m_statusEnabled;

    DetailContent m_content = DetailContent::loading;
    std::optional<Lecture> m_lecture;
    LectureViewState m_view;
    PhonePill m_lastPill = PhonePill::glance;
    DetailLayout m_layout;
    std::optional<DetailShape> m_shape;
    bool m_paneReopenScheduled = false;
    double m_pagerPosition = -1;
    int m_pageMoves = 0;
    bool m_pastChatsOpen = false;
    bool m_chatPanelBuilt = false;
    PlayerStatus m_lastPlayerStatus;
    PlayerScrollControl *m_scrollControl = nullptr;
    YoutubeSlotController *m_youtube = nullptr;
    bool m_youtubeOpened = false;
    bool m_tourOn = false;
    double m_tourCardHeight = 0;
    bool m_reviewScheduled = false;
    bool m_backgrounded = false;
    std::optional<quint64> m_reviewTimer;
    bool m_blocksPop = false;
    int m_lastNoteJump = 0;
    int m_lastTabTop = 0;
};

} // namespace tavoni
