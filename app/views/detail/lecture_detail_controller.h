#pragma once

#include "app/models/intro_tour.h"
#include "app/views/detail/detail_audio.h"
#include "app/views/detail/detail_pager.h"
#include "app/views/detail/detail_side_pane.h"
#include "app/views/detail/detail_tour_room.h"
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
class DetailReviewPrompt;
class FrameScheduler;
class LectureListNotifier;
class NavigationNotifier;
class NoteJumpNotifier;
class SectionJumpNotifier;
class TabTopNotifier;

/// The lecture screen's state: what the route asked for, the lecture from the list, the layout decision and its
/// resets, the jumps the tabs ask for, the back key while a quiz is solved and the review prompt. Its parts with their
/// own state hang off it for the views: the phone pager and its pills, the side pane with the past chats, the guided
/// tour's room and the audio it loads while in front. The views only lay out what it says and hand it the user's
/// presses.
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

    /// The navigation state's reading tab and study side.
    Q_PROPERTY(int readTab READ readTab NOTIFY viewChanged)
    Q_PROPERTY(bool chatSelected READ chatSelected NOTIFY viewChanged)
    Q_PROPERTY(bool studyShown READ studyShown NOTIFY viewChanged)

    Q_PROPERTY(tavoni::PlayerScrollControl *scrollControl READ scrollControl CONSTANT)
    /// The video lecture's slot: its size, its folding and the seeks waiting for it.
    Q_PROPERTY(tavoni::YoutubeSlotController *youtube READ youtube CONSTANT)
    Q_PROPERTY(tavoni::DetailPager *pager READ pager CONSTANT)
    Q_PROPERTY(tavoni::DetailSidePane *sidePane READ sidePane CONSTANT)
    Q_PROPERTY(tavoni::DetailTourRoom *tour READ tour CONSTANT)
    Q_PROPERTY(tavoni::DetailAudio *audio READ audio CONSTANT)

    /// Whether the back key must not leave now (a quiz is being solved where the study side shows).
    Q_PROPERTY(bool blocksPop READ blocksPop NOTIFY blocksPopChanged)

public:
    explicit LectureDetailController(QQuickItem *parent = nullptr);
    /// Drops this lecture's jumps no tab took, so they do not fire at the next opening.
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

    int readTab() const { return int(m_view.readTab); }
    bool chatSelected() const { return m_view.studySub == StudySubTab::chat; }
    bool studyShown() const { return m_view.onStudy; }

    PlayerScrollControl *scrollControl() const { return m_scrollControl; }
    YoutubeSlotController *youtube() const { return m_youtube; }
    DetailPager *pager() const { return m_pager; }
    DetailSidePane *sidePane() const { return m_sidePane; }
    DetailTourRoom *tour() const { return m_tour; }
    DetailAudio *audio() const { return m_audio; }

    bool blocksPop() const { return m_blocksPop; }

    /// The list's retry: reads it again from the server.
    Q_INVOKABLE void retryList();
    /// The router held a back press: leaves the quiz being solved for the quiz list.
    Q_INVOKABLE void popBlocked();

Q_SIGNALS:
    void routeChanged();
    void viewportChanged();
    void lectureChanged();
    void contentChanged();
    void layoutChanged();
    void viewChanged();
    void blocksPopChanged();

protected:
    void componentComplete() override;

private:
    static inline const QString kTag = QStringLiteral("[Detail] ");

    void start();
    void listen();
    void takeList();
    void takeView();
    void decideLayout();
    void shapeChanged();
    void followAudio();
    void openYoutubeOnce();
    void afterFrame(std::function<void()> action);
    bool inFront() const;
    bool isCompleted() const;
    bool reducedMotion() const;
    void noteJumpArrived();
    void tabTopArrived();
    void updateBlocksPop();

    QPointer<router::RoutePage> m_route;
    DetailRouteArgs m_args;
    QSizeF m_viewport;
    QPointer<state::Container> m_run;
    FrameScheduler *m_frames = nullptr;
    std::vector<QMetaObject::Connection> m_connections;

    state::Listener<LectureListNotifier> m_list;
    state::Listener<NavigationNotifier> m_navigation;
    state::Listener<NoteJumpNotifier> m_noteJumps;
    state::Listener<SectionJumpNotifier> m_sectionJumps;
    state::Listener<TabTopNotifier> m_tabTop;

    DetailContent m_content = DetailContent::loading;
    std::optional<Lecture> m_lecture;
    LectureViewState m_view;
    DetailLayout m_layout;
    std::optional<DetailShape> m_shape;
    PlayerScrollControl *m_scrollControl = nullptr;
    YoutubeSlotController *m_youtube = nullptr;
    DetailPager *m_pager = nullptr;
    DetailSidePane *m_sidePane = nullptr;
    DetailTourRoom *m_tour = nullptr;
    DetailAudio *m_audio = nullptr;
    DetailReviewPrompt *m_review = nullptr;
    bool m_youtubeOpened = false;
    bool m_blocksPop = false;
    int m_lastNoteJump = 0;
    int m_lastTabTop = 0;
};

} // namespace tavoni
