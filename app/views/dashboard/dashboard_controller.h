#pragma once

#include "app/models/intro_tour.h"
#include "app/models/lecture.h"
#include "app/providers/layout/pane_notifiers.h"
#include "app/services/recording/native_recording_snapshot.h"
#include "app/views/dashboard/actions/dashboard_actions.h"
#include "app/views/dashboard/dashboard_gates.h"
#include "app/views/dashboard/dashboard_list_upkeep.h"
#include "app/views/dashboard/dashboard_selection.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

Q_MOC_INCLUDE("platform/router/route_page.h")

namespace tavoni {

namespace router {
class RoutePage;
}

class FrameScheduler;
class JitteredTicker;

/// The lecture list as the dashboard reads it: the whole list (its last value while it reloads or failed) and
/// what the view shows of it.
struct DashboardLists
{
    bool hasValue = false;
    bool loading = true;
    bool failed = false;
    QList<Lecture> all;
    /// The cards left after the search, the view and the sort.
    int filteredCount = 0;
    QString searchText;
};

/// The pane the run's state asks for; the phone form shows the lectures whatever it says.
struct DashboardPaneView
{
    DashboardPane pane = DashboardPane::lectures;
    QString openedChatId;
};

/// Everything the dashboard works with besides its own state: the run's services, the neighbours it asks at the
/// first frame and the ways it leaves and speaks. The screen builds them from the run's container and its page;
/// tests hand their own. The services must outlive every flow the screen started.
struct DashboardScreenParts
{
    std::function<std::optional<QString>()> signedInUserId;
    /// The host's recording snapshot for the user; none when it has none.
    std::function<QCoro::Task<std::optional<NativeRecordingSnapshot>>(QString userId)> recordingSnapshot;
    std::function<QCoro::Task<bool>(QString userId)> hasActiveUploadWork;
    /// A sync of the user's lectures, not forced.
    std::function<QCoro::Task<void>(QString userId)> syncLectures;
    /// A sync after a change on the server did not refresh the list.
    std::function<bool()> refreshPending;
    /// A forced sync.
    std::function<QCoro::Task<void>()> refreshLectures;
    /// The pull to refresh: capabilities and cache forgotten, a forced sync, then the next list.
    std::function<QCoro::Task<void>()> pullToRefresh;
    std::function<QCoro::Task<void>(QString lectureId)> prefetchResult;

    std::function<QCoro::Task<void>()> syncConsent;
    /// Counts today's first opening of the app for the account; not awaited.
    std::function<void()> recordAppOpen;
    std::function<bool()> hasPendingNavigation;
    std::function<void()> consumePendingNavigation;
    /// Shows the notices the user has not seen; `untilFront` waits until the screen is in front again.
    std::function<QCoro::Task<void>(std::function<QCoro::Task<bool>()> untilFront)> showUnseenNotices;
    std::function<QCoro::Task<bool>()> tutorialShouldShow;
    std::function<QCoro::Task<IntroTourResult>(IntroTourRequest request, std::function<QCoro::Task<bool>()> untilFront)>
        startTour;
    std::function<bool()> youtubeEnabled;
    std::function<bool()> pdfEnabled;

    /// The router's top location.
    std::function<QString()> topLocation;
    std::function<void(QString location)> push;
    std::function<void(QString lectureId)> setCurrentLecture;
    std::function<void()> showLectures;
    std::function<void()> closeOpenedChat;
    std::function<void()> clearSearch;
    /// Shows a failure or notice to the user.
    std::function<void(QString message)> tell;
    /// A short note at the bottom of the window.
    std::function<void(QString message)> snack;

    /// The sidebar's folder dialogs, started without awaiting them.
    std::function<void()> createFolder;
    std::function<void(QString folderId)> folderActions;

    DashboardActions *actions = nullptr;
    ScreenDialogs *dialogs = nullptr;
    FilePicker *files = nullptr;
    FrameScheduler *frames = nullptr;
    /// Starts the list ticker; none in tests that drive the ticks themselves.
    std::function<std::unique_ptr<JitteredTicker>(std::function<void()> tick)> startTicker;
};

/// The home screen's state: the panes, the drawer and the add menu, the back rule, what the lectures pane shows, and
/// what a tap on a card does. Its parts with their own state hang off it for the view: the selection, the upkeep of
/// the list and the gates of the first frame with the tour. The flows that act on lectures go through
/// `DashboardActions`; this class only decides which one runs.
///
/// Made by DashboardScreen.qml (the parts come from the run's container once the component is complete) or by tests
/// with their parts. Everything runs on the UI thread; flags stand in for locks, and every step after an await
/// checks that the screen is still there before it touches it.
class DashboardController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// The screen's page: its covering decides when the screen is in front, its refused pops are the back action.
    Q_PROPERTY(tavoni::router::RoutePage *route READ route WRITE setRoute NOTIFY routeChanged)
    /// The wide form: the screen is at least 600 pixels wide.
    Q_PROPERTY(bool wide READ wide WRITE setWide NOTIFY changed)
    /// The pane shown: 0 lectures, 1 all chats, 2 unified chat, 3 trash.
    Q_PROPERTY(int pane READ paneIndex NOTIFY changed)
    Q_PROPERTY(bool drawerOpen READ drawerOpen WRITE setDrawerOpen NOTIFY changed)
    Q_PROPERTY(bool menuOpen READ menuOpen WRITE setMenuOpen NOTIFY changed)
    /// What the lectures pane shows: see `Content`.
    Q_PROPERTY(Content content READ content NOTIFY changed)
    /// The tour banner over a short list.
    Q_PROPERTY(bool showHintBanner READ showHintBanner NOTIFY changed)
    /// The back action may leave the screen.
    Q_PROPERTY(bool backAllowed READ backAllowed NOTIFY changed)
    Q_PROPERTY(bool unifiedPanelOpen READ unifiedPanelOpen WRITE setUnifiedPanelOpen NOTIFY changed)
    Q_PROPERTY(bool youtubeEnabled READ youtubeEnabled NOTIFY changed)
    Q_PROPERTY(bool pdfEnabled READ pdfEnabled NOTIFY changed)
    Q_PROPERTY(tavoni::DashboardSelection *selection READ selection CONSTANT)
    Q_PROPERTY(tavoni::DashboardListUpkeep *upkeep READ upkeep CONSTANT)
    Q_PROPERTY(tavoni::DashboardGates *gates READ gates CONSTANT)

public:
    enum class Content { Loading, Failed, NoSearchResults, Empty, List };
    Q_ENUM(Content)

    static inline const QString stuckMessage = QStringLiteral(
        "정리가 예상보다 오래 걸리고 있어요. 잠시 후에도 그대로면 화면을 아래로 당겨 새로고침해 주세요.");

    /// Made by QML: the parts come from the run's container once the component is complete.
    explicit DashboardController(QObject *parent = nullptr);
    /// Made with its parts; starts at once (no first frame is awaited without a screen item).
    explicit DashboardController(DashboardScreenParts parts, QObject *parent = nullptr);
    ~DashboardController() override;

    router::RoutePage *route() const;
    void setRoute(router::RoutePage *route);
    bool wide() const { return m_wide; }
    void setWide(bool wide);
    int paneIndex() const { return int(shownPane()); }
    DashboardPane shownPane() const { return m_wide ? m_pane.pane : DashboardPane::lectures; }
    bool drawerOpen() const { return m_drawerOpen; }
    void setDrawerOpen(bool open);
    bool menuOpen() const { return m_menuOpen; }
    void setMenuOpen(bool open);
    Content content() const;
    bool showHintBanner() const;
    bool backAllowed() const;
    bool unifiedPanelOpen() const { return m_unifiedPanelOpen; }
    void setUnifiedPanelOpen(bool open);
    bool youtubeEnabled() const;
    bool pdfEnabled() const;
    DashboardSelection *selection() const { return m_selection; }
    DashboardListUpkeep *upkeep() const { return m_upkeep; }
    DashboardGates *gates() const { return m_gates; }

    /// A new state of the lecture list; selection upkeep and prefetches follow it.
    void setLists(DashboardLists lists);
    void setPane(DashboardPaneView pane);
    /// A neighbour the screen reads (the capabilities) changed.
    void neighboursChanged() { redraw(); }

    Q_INVOKABLE void tapLecture(const QString &lectureId);
    /// Every pop the page refused.
    Q_INVOKABLE void requestBack();
    Q_INVOKABLE void record();
    Q_INVOKABLE void uploadMediaFile();
    Q_INVOKABLE void addYoutubeLink();
    Q_INVOKABLE void uploadPdf();
    Q_INVOKABLE void deleteRecovered(const QString &lectureId);
    Q_INVOKABLE void discardFailedUpload(const QString &lectureId);
    Q_INVOKABLE void cancelQueuedTask(const QString &lectureId);
    Q_INVOKABLE void failureAction(const QString &lectureId);
    /// The sidebar's "+" beside its folders, and a long press on a folder of the user's.
    Q_INVOKABLE void createFolder();
    Q_INVOKABLE void openFolderActions(const QString &folderId);

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void routeChanged();
    /// Any of the screen's own values changed.
    void changed();
    /// The add menu should close.
    void closeMenuRequested();

private:
    static inline const QString kTag = QStringLiteral("[Dashboard] ");

    void start();
    DashboardScreenParts viewParts();
    void redraw();
    void endSelectionOffTheList();
    void enforcePhoneForm();
    std::optional<Lecture> lectureById(const QString &id) const;
    DashboardScope scope();
    void runAction(DashboardAction action);
    void runLectureAction(
        const QString &lectureId, QCoro::Task<void> (DashboardActions::*method)(Lecture, DashboardScope));
    void takeTourExit(IntroTourExit exit);

    DashboardScreenParts m_parts;
    bool m_started = false;
    QPointer<router::RoutePage> m_route;
    QMetaObject::Connection m_routePopBlocked;
    bool m_wide = false;
    DashboardPaneView m_pane;
    DashboardLists m_lists;
    bool m_drawerOpen = false;
    bool m_menuOpen = false;
    bool m_unifiedPanelOpen = false;
    bool m_phoneFixScheduled = false;
    DashboardSelection *m_selection = nullptr;
    DashboardListUpkeep *m_upkeep = nullptr;
    DashboardGates *m_gates = nullptr;
};

} // namespace tavoni
