#pragma once

#include "app/models/intro_tour.h"
#include "app/models/lecture.h"
#include "app/providers/layout/pane_notifiers.h"
#include "app/services/recording/native_recording_snapshot.h"
#include "app/views/dashboard/actions/dashboard_actions.h"
#include "platform/async/future.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSet>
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

/// The home screen's state: the checks after the first frame, the jump to a live recording, the list ticker that
/// keeps lectures in flight fresh, the prefetch of finished results, the selection mode, the drawer and the add menu,
/// the back rule, and what a tap or a long press on a card does. The flows that act on lectures go through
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
    Q_PROPERTY(bool selectionMode READ selectionMode NOTIFY changed)
    Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY changed)
    Q_PROPERTY(bool selectionManageable READ selectionManageable NOTIFY changed)
    Q_PROPERTY(bool selectionRenamable READ selectionRenamable NOTIFY changed)
    /// What the lectures pane shows: see `Content`.
    Q_PROPERTY(Content content READ content NOTIFY changed)
    /// The tour banner over a short list.
    Q_PROPERTY(bool showHintBanner READ showHintBanner NOTIFY changed)
    /// The back action may leave the screen.
    Q_PROPERTY(bool backAllowed READ backAllowed NOTIFY changed)
    Q_PROPERTY(bool unifiedPanelOpen READ unifiedPanelOpen WRITE setUnifiedPanelOpen NOTIFY changed)
    Q_PROPERTY(bool youtubeEnabled READ youtubeEnabled NOTIFY changed)
    Q_PROPERTY(bool pdfEnabled READ pdfEnabled NOTIFY changed)
    /// A pull to refresh runs.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)

public:
    enum class Content { Loading, Failed, NoSearchResults, Empty, List };
    Q_ENUM(Content)

    static inline const QString stuckMessage = QStringLiteral(
        "정리가 예상보다 오래 걸리고 있어요. 잠시 후에도 그대로면 화면을 아래로 당겨 새로고침해 주세요.");
    static inline const QString samplePreparingMessage
        = QStringLiteral("샘플 강의를 준비하는 중이에요. 잠시 후 다시 눌러주세요.");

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
    bool selectionMode() const { return m_selectionMode; }
    QStringList selectedIds() const { return m_selectedIds; }
    bool selectionManageable() const;
    bool selectionRenamable() const;
    Content content() const;
    bool showHintBanner() const;
    bool backAllowed() const;
    bool unifiedPanelOpen() const { return m_unifiedPanelOpen; }
    void setUnifiedPanelOpen(bool open);
    bool youtubeEnabled() const;
    bool pdfEnabled() const;
    bool refreshing() const { return m_refreshing; }

    /// The selected lectures of the whole list in list order.
    QList<Lecture> selectedLectures() const;
    /// True when the lecture is in flight (not importing or preparing) for more than an hour.
    bool lectureLooksStuck(const Lecture &lecture) const;
    IntroTourRequest tourRequest() const;

    /// A new state of the lecture list; selection upkeep and prefetches follow it.
    void setLists(DashboardLists lists);
    void setPane(DashboardPaneView pane);
    /// The upload state's phase, "" when there is none.
    void setUploadPhase(const QString &phase);
    /// The host asks to show the recording screen.
    void openRecordingRequested();
    /// A neighbour the screen reads (the capabilities) changed.
    void neighboursChanged() { redraw(); }

    Q_INVOKABLE void tapLecture(const QString &lectureId);
    Q_INVOKABLE void longPressLecture(const QString &lectureId);
    /// The header's "선택".
    Q_INVOKABLE void toggleSelection();
    Q_INVOKABLE void endSelection();
    /// Every pop the page refused.
    Q_INVOKABLE void requestBack();
    Q_INVOKABLE void replayTutorial();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void retryList();
    Q_INVOKABLE void record();
    Q_INVOKABLE void uploadMediaFile();
    Q_INVOKABLE void addYoutubeLink();
    Q_INVOKABLE void uploadPdf();
    Q_INVOKABLE void renameSelection();
    Q_INVOKABLE void deleteSelection();
    Q_INVOKABLE void moveSelection();
    Q_INVOKABLE void deleteRecovered(const QString &lectureId);
    Q_INVOKABLE void discardFailedUpload(const QString &lectureId);
    Q_INVOKABLE void cancelQueuedTask(const QString &lectureId);
    Q_INVOKABLE void failureAction(const QString &lectureId);
    /// The sidebar's "+" beside its folders, and a long press on a folder of the user's.
    Q_INVOKABLE void createFolder();
    Q_INVOKABLE void openFolderActions(const QString &folderId);

    /// One turn of the list ticker; a turn that finds another running does nothing.
    QCoro::Task<void> listTick();
    /// The checks of the first frame.
    QCoro::Task<void> runFirstFrameGates();
    /// Shows the recording screen when the signed-in user records; true when it shows or was pushed.
    QCoro::Task<bool> openRecordingIfLive(bool requireFrontmost);
    /// Waits until nothing covers the screen; true when the screen is still there then.
    QCoro::Task<bool> untilFrontmost();
    QCoro::Task<IntroTourResult> runTour();
    QCoro::Task<void> prefetchResult(QString lectureId);

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void routeChanged();
    /// Any of the screen's values changed.
    void changed();
    /// The add menu should close.
    void closeMenuRequested();

private:
    static inline const QString kTag = QStringLiteral("[Dashboard] ");

    void start();
    DashboardScreenParts viewParts();
    void spawnGuarded(const std::function<QCoro::Task<void>()> &step);
    void redraw();
    bool frontmost() const;
    void wakeFrontWaiter();
    void endSelectionOffTheList();
    void keepSelectionInList();
    void prefetchFinishedResults();
    void scheduleAfterBuild(std::function<void()> action);
    void enforcePhoneForm();
    std::optional<Lecture> lectureById(const QString &id) const;
    DashboardScope scope();
    QCoro::Task<void> runAction(std::function<QCoro::Task<void>(DashboardScope, DashboardActions &)> action);
    QCoro::Task<void> runReplayTutorial();
    QCoro::Task<void> runRefresh();
    void runTourExit(IntroTourExit exit);

    DashboardScreenParts m_parts;
    bool m_started = false;
    QPointer<router::RoutePage> m_route;
    QMetaObject::Connection m_routeCovered;
    QMetaObject::Connection m_routePopBlocked;
    bool m_wide = false;
    DashboardPaneView m_pane;
    DashboardLists m_lists;
    QString m_uploadPhase;
    bool m_drawerOpen = false;
    bool m_selectionMode = false;
    bool m_menuOpen = false;
    /// In the order of selecting.
    QStringList m_selectedIds;
    bool m_unifiedPanelOpen = false;
    bool m_hadActiveUploadWork = false;
    bool m_tickRunning = false;
    std::unique_ptr<JitteredTicker> m_listTicker;
    std::optional<async::Promise<void>> m_frontWaiter;
    QSet<QString> m_prefetchingIds;
    bool m_phoneFixScheduled = false;
    bool m_refreshing = false;
};

} // namespace tavoni
