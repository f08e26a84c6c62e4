/*
 * Keeps a lecture's menu rows in step with the lecture list, the reading width and the layout, and
 * runs the entry the user picks. A press comes in through open(), which shows the menu and waits
 * for the answer, or through choose() and moveToFolder(), which go straight to run(); all of them
 * end in runEntry(), which hands over to one coroutine per action. A flow works on its own Flow
 * copy and checks mounted() after a wait, because the button, the page or the container may have
 * gone meanwhile. The running flags are shared by the flows of one controller.
 */
#include "app/views/detail/menu/lecture_menu_controller.h"

#include "app/core/running_mark.h"
#include "app/models/lecture_actions.h"
#include "app/models/lecture_kind_labels.h"
#include "app/providers/book/book_actions.h"
#include "app/providers/lecture_list_provider.h"
#include "app/providers/lecture_operations.h"
#include "app/services/library/lecture_repository.h"
#include "app/services/study/study_services.h"
#include "app/shell/error_presenter.h"
#include "app/theme/reading_notifiers.h"
#include "app/views/dashboard/actions/lecture_refresh.h"
#include "app/views/dashboard/selection/lecture_rename_flow.h"
#include "app/views/dashboard/selection/selection_copy.h"
#include "app/views/detail/layout/detail_layout_scope.h"
#include "app/views/detail/menu/lecture_menu.h"
#include "app/views/detail/menu/reading_width_menu.h"
#include "app/widgets/reading/reading_scale_sheet.h"
#include "app/widgets/screen_dialogs.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/router/route_page.h"
#include "platform/router/router.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

#include <QQuickItem>

#include <algorithm>
#include <exception>

namespace tavoni {

/// The flows of one menu that are running: a second start of one of them while it runs does nothing, so a double
/// press never sends a request twice nor shows two contradicting messages.
struct LectureMenuRunning
{
    bool rename = false;
    bool move = false;
    bool trash = false;
};

namespace {

const QString lectureMenuControllerTag = QStringLiteral("[LectureMenu] ");

// Everything one flow needs, copied before its first wait: the controller may be gone when it goes on.
struct Flow
{
    LectureMenuParts parts;
    QPointer<state::Container> run;
    Lecture lecture;
    // Shared with the controller and its other flows, so a flag can still be cleared after the
    // controller is gone.
    std::shared_ptr<LectureMenuRunning> running;
};

// A flow asks this before it starts and again after a wait, before it touches the dialogs or the
// container; true means both are still there.
bool mounted(const Flow &flow)
{
    return flow.parts.dialogs && flow.parts.dialogs->isMounted() && flow.run;
}

void refreshList(const Flow &flow)
{
    if (flow.parts.refreshList)
        flow.parts.refreshList();
}

QCoro::Task<void> renameLecture(Flow flow)
{
    if (flow.running->rename || !mounted(flow))
        co_return;
    // Set before the first wait, so a second press already finds the flag up. It refers into the
    // struct that the coroutine's own Flow keeps alive, and as a local it ends before that
    // parameter does.
    const RunningMark mark(flow.running->rename);
    QCoro::Task<bool> rename = showLectureRenameFlow(
        flow.parts.dialogs, flow.lecture.title, LectureKindLabels(flow.lecture.isBook()), flow.lecture.id, flow.run);
    co_await std::move(rename);
}

QCoro::Task<void> moveLectureToFolder(Flow flow)
{
    if (flow.running->move || !mounted(flow))
        co_return;
    const RunningMark mark(flow.running->move);
    QCoro::Task<std::optional<QString>> pick = flow.parts.dialogs->pickFolder();
    const std::optional<QString> folderId = co_await std::move(pick);
    // No folder picked ends the flow with nothing sent. The container is checked again too, as it
    // is dereferenced just below and may have gone while the picker was open.
    if (!folderId || !mounted(flow))
        co_return;

    std::exception_ptr failed;
    try {
        QCoro::Task<void> assign
            = assignLectureFolder(*flow.run->read(lectureRepositoryProvider), flow.lecture.id, folderId);
        co_await std::move(assign);
    } catch (...) {
        // Carried out of the handler so that the failure is dealt with in one place below: the log
        // line is written in any case, the message only if the screen is still there.
        failed = std::current_exception();
    }
    if (failed) {
        log::write(lectureMenuControllerTag + QStringLiteral("폴더 이동 실패: ") + async::describeFailure(failed));
        if (mounted(flow)) {
            ErrorPresenter::show(flow.parts.dialogs->context(),
                QStringLiteral("폴더를 옮기지 못했어요. 연결을 확인하고 다시 시도해주세요."));
        }
        co_return;
    }
    // The header's folder chip shows the new folder once the list has caught up.
    refreshList(flow);
    // The list was refreshed regardless, since the folder has changed on the server even if the
    // user has left; only the message needs a screen.
    if (mounted(flow))
        ErrorPresenter::showSuccess(flow.parts.dialogs->context(), QStringLiteral("폴더를 옮겼어요"));
}

QCoro::Task<void> trashLecture(Flow flow)
{
    if (flow.running->trash || !mounted(flow))
        co_return;
    const RunningMark mark(flow.running->trash);
    // The wording is the dashboard's, asked for a count of 1 and for a book or a lecture.
    const DashboardDeleteDialogCopy copy = dashboardDeleteDialogCopy(1, flow.lecture.isBook());
    QCoro::Task<bool> ask = flow.parts.dialogs->danger(copy.title, copy.body, copy.confirmLabel);
    const bool confirmed = co_await std::move(ask);
    // Declining and losing the screen during the question end alike: nothing is trashed.
    if (!confirmed || !mounted(flow))
        co_return;

    std::exception_ptr failed;
    try {
        const LectureTrashAction &trashAction = *flow.run->read(lectureTrashActionProvider)->get();
        QCoro::Task<void> trash = trashAction(flow.lecture.id);
        co_await std::move(trash);
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed) {
        log::write(lectureMenuControllerTag + QStringLiteral("휴지통 이동 실패: ") + async::describeFailure(failed));
        if (mounted(flow)) {
            ErrorPresenter::show(flow.parts.dialogs->context(),
                QStringLiteral("휴지통으로 옮기지 못했어요. 연결을 확인하고 다시 시도해주세요."));
        }
        co_return;
    }
    if (!mounted(flow)) {
        // Nothing is said and nobody is sent anywhere, but the list must not keep offering the trashed lecture.
        refreshList(flow);
        co_return;
    }
    // Shown before leaving, while the page that lends its context is still in place.
    ErrorPresenter::showSuccess(flow.parts.dialogs->context(), QStringLiteral("휴지통으로 옮겼어요"));
    if (flow.parts.leave)
        flow.parts.leave();
    // Runs after the page was told to leave, without another mounted() check: the callback made in
    // componentComplete() holds the container, not the button or the page.
    refreshList(flow);
}

QCoro::Task<void> exportNotes(Flow flow)
{
    if (!mounted(flow))
        co_return;
    // Measured when the export starts, not when the menu opened, so a button moved by a new layout
    // gives its present place. Without a callback or a visible size there is no origin.
    const std::optional<QRectF> origin = flow.parts.origin ? flow.parts.origin() : std::nullopt;
    QCoro::Task<void> picker = flow.run->read(studyServicesProvider)
                                   ->get()
                                   ->showExportPicker(flow.parts.dialogs->context(), flow.lecture, origin);
    co_await std::move(picker);
}

// Runs the entry `value` for the lecture as the menu offered it.
QCoro::Task<void> runEntry(Flow flow, QString value)
{
    // The menu may have been open for long, so the screen is checked once more before the choice
    // is acted on. A value that matches no branch below does nothing.
    if (!mounted(flow))
        co_return;
    if (value == LectureMenu::textSize) {
        if (flow.parts.showTextSize)
            flow.parts.showTextSize();
    } else if (value == ReadingWidthMenu::value) {
        ReadingWidthMenu::toggle(*flow.run->read(readingWidthProvider));
    } else if (value == LectureMenu::rename) {
        QCoro::Task<void> rename = renameLecture(std::move(flow));
        co_await std::move(rename);
    } else if (value == LectureMenu::folder) {
        QCoro::Task<void> move = moveLectureToFolder(std::move(flow));
        co_await std::move(move);
    } else if (value == LectureMenu::exportNotes) {
        QCoro::Task<void> picker = exportNotes(std::move(flow));
        co_await std::move(picker);
    } else if (value == LectureMenu::trash) {
        QCoro::Task<void> trash = trashLecture(std::move(flow));
        co_await std::move(trash);
    }
}

// The page `item` is part of, found through the `route` property router pages carry.
QQuickItem *pageItemOf(QQuickItem *item, QPointer<router::RoutePage> *page)
{
    // The walk starts at the item itself and goes up through its visual parents. Where the
    // property is missing, null or of another type the cast gives null and the walk goes on, so
    // the nearest item with a page wins.
    for (QQuickItem *each = item; each; each = each->parentItem()) {
        if (auto *route = each->property("route").value<router::RoutePage *>()) {
            *page = route;
            // The item carrying the property is returned, which need not be the page object
            // itself; that one goes out through `page`.
            return each;
        }
    }
    return nullptr;
}

std::optional<QRectF> onScreenRect(const QQuickItem *item)
{
    // Without a window there is no screen position, and an item of no width or height has no area
    // to point at.
    if (!item || !item->window() || item->width() <= 0 || item->height() <= 0)
        return std::nullopt;
    return QRectF(item->mapToGlobal(QPointF(0, 0)), item->size());
}

} // namespace

LectureMenuController::LectureMenuController(QObject *parent)
    : QObject(parent)
    , m_running(std::make_shared<LectureMenuRunning>())
{
}

LectureMenuController::~LectureMenuController()
{
    // QObject cuts its connections only in its own destructor, after this class's members are
    // destroyed. Cutting them here keeps a late signal from calling refresh() on members already
    // gone.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    disconnect(m_layoutConnection);
}

// The id may be set before the container is attached: refresh() then finds no list and leaves the
// rows empty, and attach() fills them later.
void LectureMenuController::setLectureId(const QString &lectureId)
{
    async::guard(lectureMenuControllerTag, [&] {
        if (m_lectureId == lectureId)
            return;
        m_lectureId = lectureId;
        Q_EMIT lectureIdChanged();
        refresh();
    });
}

void LectureMenuController::componentComplete()
{
    async::guard(lectureMenuControllerTag, [this] {
        // A controller already attached keeps its container and the parts it was given.
        if (m_run)
            return;
        state::Container *container = state::containerServing(this);
        auto *button = qobject_cast<QQuickItem *>(parent());
        if (!container || !button)
            return;
        m_button = button;
        LectureMenuParts parts;
        parts.anchor = button;
        QPointer<QQuickItem> anchor(button);
        // Asked anew at each call rather than stored, so the rows and the way the menu opens
        // follow the layout of the moment.
        parts.layout = [anchor]() -> std::optional<DetailLayout> {
            return anchor ? DetailLayoutScope::peekOf(anchor) : std::nullopt;
        };
        parts.origin = [anchor] { return onScreenRect(anchor); };
        QPointer<state::Container> run(container);
        parts.refreshList = [run] { requestLectureRefresh(run, lectureMenuControllerTag); };
        // Has to come before placeOnScreen(): this replaces the parts as a whole and would wipe
        // out the dialogs and callbacks that one adds.
        setParts(std::move(parts));
        placeOnScreen();
        // The wide reading entry depends on the layout, so a change of layout alone must rebuild
        // the rows.
        m_layoutConnection = connect(DetailLayoutScope::of(button), &DetailLayoutScopeAttached::changed, this,
            async::guarded(lectureMenuControllerTag, this, &LectureMenuController::refresh));
        attach(*container);
    });
}

void LectureMenuController::placeOnScreen()
{
    // Without a button the parts came from outside and stay as given; once the page is found they
    // are not made again.
    if (!m_button || m_onPage)
        return;
    // Questions and messages belong to the screen, not to the button: a header rebuilt for another layout must
    // not end a flow that waits for the server. A header still being put together has no page above it yet, so
    // the page is looked for again until it is found.
    QPointer<router::RoutePage> page;
    QQuickItem *screen = pageItemOf(m_button, &page);
    // Still no page, but dialogs over the button exist from an earlier call: they are kept instead
    // of being made again at each press.
    if (!screen && m_parts.dialogs)
        return;
    // Stays false while the button itself serves, so the next showMenu() or run() looks for the
    // page again and moves the dialogs to it.
    m_onPage = screen != nullptr;
    QQuickItem *over = screen ? screen : m_button.data();
    m_parts.dialogs = new ModalScreenDialogs(over, screen ? static_cast<QObject *>(screen) : this);
    QPointer<QQuickItem> sheetOver(over);
    m_parts.showTextSize = [sheetOver] {
        if (sheetOver)
            showReadingScaleSheet(sheetOver);
    };
    // Only the screen's own page leaves, and only while it is the top one: a page pushed over it meanwhile stays
    // where it is.
    m_parts.leave = [page] {
        // With no page found the pointer is null and leaving does nothing.
        if (page && page->isCurrent() && page->router())
            page->router()->popOrGoHome();
    };
}

void LectureMenuController::setParts(LectureMenuParts parts)
{
    m_parts = std::move(parts);
    // The layout is read through the parts, so new parts can change the rows.
    refresh();
}

void LectureMenuController::attach(state::Container &run)
{
    m_run = &run;
    // A list or width made anew (a new account, an invalidation) is followed in its new instance.
    const auto again = [self = QPointer<LectureMenuController>(this)] {
        if (self)
            self->follow();
    };
    m_list = run.listen(lectureListProvider, again);
    m_width = run.listen(readingWidthProvider, again);
    // Called directly for the first instances; later ones come through the callback above.
    follow();
}

void LectureMenuController::follow()
{
    // The old connections go first: follow() runs again for each new instance, and leaving them
    // would refresh several times per change.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    if (LectureListNotifier *list = m_list.get())
        m_connections.append(connect(list, &LectureListNotifier::stateChanged, this,
            async::guarded(lectureMenuControllerTag, this, &LectureMenuController::refresh)));
    if (ReadingWidthNotifier *width = m_width.get())
        m_connections.append(connect(width, &ReadingWidthNotifier::stateChanged, this,
            async::guarded(lectureMenuControllerTag, this, &LectureMenuController::refresh)));
    // A new instance may already hold a state, for which no change signal will come.
    refresh();
}

// The one place where rows and movability are recomputed. It is cheap to call too often: rows are
// matched by their value, and the signal goes out only when movability flips.
void LectureMenuController::refresh()
{
    // An entry is known by what it answers.
    m_entries.setRows(entries(), [](const AppMenuEntry &a, const AppMenuEntry &b) { return a.value == b.value; });
    const bool canMove = canMoveToFolder();
    if (canMove != m_canMoveToFolder) {
        m_canMoveToFolder = canMove;
        Q_EMIT canMoveToFolderChanged();
    }
}

// Gives none while the list has no value, the id is empty or the lecture is not in the list, for
// instance after it was trashed and the list read again. The result is a copy, so a flow can keep
// it across a wait while the list changes.
std::optional<Lecture> LectureMenuController::lecture() const
{
    const LectureListNotifier *list = m_list.get();
    if (!list || !list->hasValue() || m_lectureId.isEmpty())
        return std::nullopt;
    const QList<Lecture> &cards = list->lectures();
    const auto card = std::find_if(
        cards.cbegin(), cards.cend(), [this](const Lecture &lecture) { return lecture.id == m_lectureId; });
    return card == cards.cend() ? std::nullopt : std::optional(*card);
}

std::optional<DetailLayout> LectureMenuController::layout() const
{
    return m_parts.layout ? m_parts.layout() : std::nullopt;
}

ReadingWidthMode LectureMenuController::widthMode() const
{
    const ReadingWidthNotifier *width = m_width.get();
    // Until the width is available the menu is built as for the readable mode.
    return width ? width->state() : ReadingWidthMode::readable;
}

QList<AppMenuEntry> LectureMenuController::entries() const
{
    const std::optional<Lecture> card = lecture();
    return card ? LectureMenu::entries(*card, layout(), widthMode()) : QList<AppMenuEntry>();
}

bool LectureMenuController::canMoveToFolder() const
{
    const std::optional<Lecture> card = lecture();
    return card && LectureActions::canEditServerMeta(*card);
}

void LectureMenuController::open()
{
    async::guard(lectureMenuControllerTag, [&] { async::spawn(showMenu(), lectureMenuControllerTag); });
}

void LectureMenuController::choose(const QString &value)
{
    async::guard(lectureMenuControllerTag, [&] { async::spawn(run(value), lectureMenuControllerTag); });
}

void LectureMenuController::moveToFolder()
{
    async::guard(lectureMenuControllerTag, [&] {
        // The same condition puts the folder entry in the menu, so what passes here is also found
        // among the offered entries in run().
        if (!canMoveToFolder())
            return;
        async::spawn(run(LectureMenu::folder), lectureMenuControllerTag);
    });
}

QCoro::Task<void> LectureMenuController::showMenu()
{
    placeOnScreen();
    const std::optional<Lecture> card = lecture();
    if (!card || !m_parts.dialogs)
        co_return;
    // What the menu offers is decided now; the chosen entry runs for the lecture as it was then.
    Flow flow { m_parts, m_run, *card, m_running };
    if (!mounted(flow))
        co_return;
    // Read once, so that the rows and the choice between popup and sheet rest on the same layout.
    const std::optional<DetailLayout> shape = layout();
    QCoro::Task<QVariant> menu = flow.parts.dialogs->actionMenu(flow.parts.anchor,
        LectureMenu::entries(*card, shape, widthMode()), card->title, LectureMenu::opensAsPopup(shape));
    const QVariant chosen = co_await std::move(menu);
    // An invalid answer means that no entry was chosen.
    if (!chosen.isValid())
        co_return;
    QCoro::Task<void> action = runEntry(std::move(flow), chosen.toString());
    co_await std::move(action);
}

// Takes a value that did not come from a menu opened here, so it is checked against what is
// offered right now: "export" for a book, or "trash" for a lecture that cannot be trashed, is
// dropped.
QCoro::Task<void> LectureMenuController::run(QString value)
{
    placeOnScreen();
    const std::optional<Lecture> card = lecture();
    if (!card)
        co_return;
    const QList<AppMenuEntry> offered = entries();
    const bool isOffered = std::any_of(
        offered.cbegin(), offered.cend(), [&value](const AppMenuEntry &entry) { return entry.value == value; });
    if (!isOffered)
        co_return;
    // A missing container or missing dialogs are not checked here; runEntry() stops on them
    // through mounted().
    QCoro::Task<void> action = runEntry(Flow { m_parts, m_run, *card, m_running }, std::move(value));
    co_await std::move(action);
}

} // namespace tavoni
