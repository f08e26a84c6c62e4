/*
 * Combines the lecture list, the stored pane, the window form and the open menus into the values
 * the dashboard view reads. Setters store a changed value, adjust what depends on it and end in
 * redraw(), which updates the page's pop block and emits changed(). start() passes the parts on to
 * the gates and the upkeep, so m_parts has to be filled before it runs. On a narrow window the
 * lectures pane is shown whatever pane is stored, and a posted call then brings the stored pane
 * and the search in line.
 */
#include "app/views/dashboard/dashboard_controller.h"

#include "app/views/dashboard/dashboard_screen_parts.h"
#include "platform/async/guard.h"
#include "platform/async/next_turn.h"
#include "platform/router/route_page.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

#include <QQuickItem>

namespace tavoni {

namespace {

const QString kRecordingTag = QStringLiteral("[녹음] ");

} // namespace

// Only builds the helpers; m_parts stays empty until the other constructor or componentComplete()
// fills it and calls start(). Until the list has a value, the selection is given an empty one.
DashboardController::DashboardController(QObject *parent)
    : QObject(parent)
    , m_selection(
          new DashboardSelection({ .lectures = [this] { return m_lists.hasValue ? m_lists.all : QList<Lecture>(); },
                                     .run = [this](DashboardAction action) { runAction(std::move(action)); } },
              this))
    , m_upkeep(new DashboardListUpkeep(this))
    , m_gates(new DashboardGates({ .takeExit = [this](IntroTourExit exit) { takeTourExit(exit); } }, this))
{
    // The back rule reads the selection mode.
    connect(m_selection, &DashboardSelection::changed, this, async::guarded(kTag, this, &DashboardController::redraw));
}

DashboardController::DashboardController(DashboardScreenParts parts, QObject *parent)
    : DashboardController(parent)
{
    m_parts = std::move(parts);
    start();
}

DashboardController::~DashboardController() = default;

void DashboardController::componentComplete()
{
    async::guard(kTag, [&] {
        m_parts = viewParts();
        start();
    });
}

DashboardScreenParts DashboardController::viewParts()
{
    // Without a container the throw skips start(), so m_started stays false and enforcePhoneForm()
    // keeps returning early.
    state::Container *container = state::containerServing(this);
    if (!container)
        throw std::logic_error("no run serves the dashboard");
    return container->read(dashboardPartsProvider)->get()->make(*this);
}

void DashboardController::start()
{
    // Set before enforcePhoneForm() below, which returns early without it; that call catches up on
    // a pane or search stored before the start.
    m_started = true;
    if (m_parts.recordAppOpen)
        m_parts.recordAppOpen();
    m_gates->start(m_parts, qobject_cast<QQuickItem *>(parent()));
    m_upkeep->start(m_parts);
    enforcePhoneForm();
    redraw();
}

void DashboardController::redraw()
{
    if (m_route)
        m_route->setBlocksPop(!backAllowed());
    Q_EMIT changed();
}

router::RoutePage *DashboardController::route() const
{
    return m_route;
}

void DashboardController::setRoute(router::RoutePage *route)
{
    async::guard(kRecordingTag, [&] {
        if (m_route == route)
            return;
        // Without this, a replaced page that still lives would go on triggering requestBack().
        disconnect(m_routePopBlocked);
        m_route = route;
        m_gates->followRoute(route);
        if (route) {
            m_routePopBlocked = connect(route, &router::RoutePage::popBlocked, this, &DashboardController::requestBack);
        }
        Q_EMIT routeChanged();
        redraw();
    });
}

void DashboardController::setWide(bool wide)
{
    async::guard(kRecordingTag, [&] {
        if (m_wide == wide)
            return;
        m_wide = wide;
        // Widening can uncover a stored pane that the phone form hid, for instance the trash, so a
        // running selection has to end here too.
        endSelectionOffTheList();
        enforcePhoneForm();
        redraw();
    });
}

void DashboardController::setDrawerOpen(bool open)
{
    async::guard(kRecordingTag, [&] {
        if (m_drawerOpen == open)
            return;
        m_drawerOpen = open;
        redraw();
    });
}

void DashboardController::setMenuOpen(bool open)
{
    async::guard(kRecordingTag, [&] {
        if (m_menuOpen == open)
            return;
        m_menuOpen = open;
        redraw();
    });
}

void DashboardController::setUnifiedPanelOpen(bool open)
{
    async::guard(kRecordingTag, [&] {
        if (m_unifiedPanelOpen == open)
            return;
        m_unifiedPanelOpen = open;
        redraw();
    });
}

bool DashboardController::youtubeEnabled() const
{
    return m_parts.youtubeEnabled && m_parts.youtubeEnabled();
}

bool DashboardController::pdfEnabled() const
{
    return m_parts.pdfEnabled && m_parts.pdfEnabled();
}

DashboardController::Content DashboardController::content() const
{
    // A reload or failure that kept its last value passes both this check and the next: with
    // hasValue and loading true and filteredCount 3 the answer is List, so the cards stay visible.
    if (m_lists.loading && !m_lists.hasValue)
        return Content::Loading;
    if (m_lists.failed && !m_lists.hasValue && m_lists.filteredCount == 0)
        return Content::Failed;
    if (m_lists.filteredCount == 0)
        return m_lists.searchText.trimmed().isEmpty() ? Content::Empty : Content::NoSearchResults;
    return Content::List;
}

bool DashboardController::showHintBanner() const
{
    // List already rules out a count of 0, so the banner needs one or two cards and a blank
    // search.
    return content() == Content::List && m_lists.searchText.trimmed().isEmpty() && m_lists.filteredCount <= 2;
}

bool DashboardController::backAllowed() const
{
    return shownPane() == DashboardPane::lectures && !m_selection->active() && !m_menuOpen && !m_drawerOpen;
}

void DashboardController::setLists(DashboardLists lists)
{
    m_lists = std::move(lists);
    // Against the whole list: a lecture only filtered out by the search or the folder stays selected.
    if (m_lists.hasValue)
        m_selection->keepWithin(m_lists.all);
    m_upkeep->setLectures(m_lists.hasValue, m_lists.all);
    enforcePhoneForm();
    redraw();
}

void DashboardController::setPane(DashboardPaneView pane)
{
    m_pane = std::move(pane);
    if (m_pane.pane != DashboardPane::unifiedChat)
        m_unifiedPanelOpen = false;
    endSelectionOffTheList();
    enforcePhoneForm();
    redraw();
}

void DashboardController::endSelectionOffTheList()
{
    // Another pane leaves the lecture list, and with it the selection.
    if (m_pane.pane != DashboardPane::lectures && m_selection->active())
        m_selection->end();
}

void DashboardController::enforcePhoneForm()
{
    // A call already queued also covers later changes, since it reads the pane and the search
    // afresh when it runs.
    if (m_wide || !m_started || m_phoneFixScheduled)
        return;
    const bool otherPane = m_pane.pane != DashboardPane::lectures;
    const bool searching = !m_lists.searchText.trimmed().isEmpty();
    if (!otherPane && !searching)
        return;
    // Right after the change that showed it, never inside it: the pane and the search notify their readers.
    m_phoneFixScheduled = true;
    QPointer<DashboardController> self(this);
    async::postToNextTurn(async::guarded(kTag, [self] {
        if (!self)
            return;
        // Cleared before the callbacks, so that a change they cause can queue another call.
        self->m_phoneFixScheduled = false;
        // The window may have widened since the call was queued; the pane and the search are then
        // left alone.
        if (self->m_wide)
            return;
        if (self->m_pane.pane != DashboardPane::lectures && self->m_parts.showLectures)
            self->m_parts.showLectures();
        // showLectures() may have led to the controller's destruction, hence the second look at
        // self.
        if (self && !self->m_lists.searchText.trimmed().isEmpty() && self->m_parts.clearSearch)
            self->m_parts.clearSearch();
    }));
}

// Looks through the whole list, including lectures the search hides, and returns a copy that a
// later setLists() does not change; an unknown id gives nullopt.
std::optional<Lecture> DashboardController::lectureById(const QString &id) const
{
    for (const Lecture &lecture : m_lists.all) {
        if (lecture.id == id)
            return lecture;
    }
    return std::nullopt;
}

} // namespace tavoni
