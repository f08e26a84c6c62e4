/*
 * Folds and opens the side pane, picks the study tab it shows, and keeps the past chats list that
 * lies over it. The fold state lives in the notifier held by m_pane, while the chat list's flags
 * live here. The lecture id and the notifier come from start, and reconnect then forwards the
 * notifier's changes as this object's own signal. Methods that QML invokes run inside async::guard
 * and reach navigation, audio and layout through the Host callbacks.
 */
#include "app/views/detail/detail_side_pane.h"

#include "app/providers/layout/pane_notifiers.h"
#include "app/services/chat/chat_services.h"
#include "platform/async/guard.h"
#include "platform/state/container.h"

namespace tavoni {

DetailSidePane::DetailSidePane(Host host, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
{
}

DetailSidePane::~DetailSidePane()
{
    disconnect(m_paneChanged);
}

void DetailSidePane::start(state::Container &run, const QString &lectureId)
{
    m_run = &run;
    m_lectureId = lectureId;
    m_pane = run.listen(detailPaneProvider);
}

void DetailSidePane::reconnect()
{
    // The old connection goes first, so a second call does not deliver each state change twice.
    // With no notifier, nothing stays connected.
    disconnect(m_paneChanged);
    if (DetailPaneNotifier *pane = m_pane.get())
        m_paneChanged = connect(pane, &DetailPaneNotifier::stateChanged, this, &DetailSidePane::changed);
}

const DetailPaneState *DetailSidePane::state() const
{
    const DetailPaneNotifier *pane = m_pane.get();
    // The pointer is borrowed from the notifier, so read it at once rather than keep it.
    return pane ? &pane->state() : nullptr;
}

bool DetailSidePane::open() const
{
    const DetailPaneState *pane = state();
    return pane && !pane->userCollapsed;
}

void DetailSidePane::openForStudy(DetailShape shape)
{
    // The flag folds repeated requests into one: until the scheduled callback has run, further
    // calls do nothing.
    if (shape != DetailShape::wideCollapsed || !m_host.view().onStudy || m_reopenScheduled)
        return;
    m_reopenScheduled = true;
    // The callback holds a bare this and relies on afterFrame not running it once the screen is
    // gone. It looks the notifier up again, since that may have changed during the frame.
    m_host.afterFrame([this] {
        m_reopenScheduled = false;
        if (DetailPaneNotifier *pane = m_pane.get())
            pane->setUserCollapsed(false);
    });
}

void DetailSidePane::selectStudySub(StudySubTab sub)
{
    if (NavigationNotifier *navigation = m_host.navigation())
        navigation->setStudySubOnly(m_lectureId, sub);
    m_host.pauseAudio();
}

void DetailSidePane::toggleChatPanel()
{
    async::guard(kTag, [&] {
        NavigationNotifier *navigation = m_host.navigation();
        if (!m_pastChatsOpen && navigation) {
            // An unknown shape compares unequal to phone and so takes the wide branch.
            if (m_host.shape() == DetailShape::phone)
                navigation->selectStudy(m_lectureId, StudySubTab::chat);
            else
                navigation->setStudySubOnly(m_lectureId, StudySubTab::chat);
            m_host.pauseAudio();
            if (ChatServices *chats = m_run ? m_run->read(chatServicesProvider)->get() : nullptr)
                chats->invalidateLectureChats(m_lectureId);
        }
        // The flag flips even when there was no navigation to select the chat with, so the list
        // still opens.
        m_pastChatsOpen = !m_pastChatsOpen;
        m_chatPanelBuilt = true;
        Q_EMIT pastChatsChanged();
    });
}

void DetailSidePane::closePastChats()
{
    async::guard(kTag, [&] {
        if (!m_pastChatsOpen)
            return;
        m_pastChatsOpen = false;
        Q_EMIT pastChatsChanged();
    });
}

void DetailSidePane::chatTabChosen()
{
    async::guard(kTag, [&] { selectStudySub(StudySubTab::chat); });
}

void DetailSidePane::quizTabChosen()
{
    async::guard(kTag, [&] {
        // The list lies over the study side, so it has to close for the quiz to be seen.
        closePastChats();
        selectStudySub(StudySubTab::quiz);
    });
}

void DetailSidePane::setCollapsed(bool collapsed)
{
    async::guard(kTag, [&] {
        const LectureViewState view = m_host.view();
        NavigationNotifier *navigation = m_host.navigation();
        // The reading side is selected before the pane folds. In the other order the study side
        // would still be asked for on a collapsed pane, which is the very state openForStudy
        // answers by opening it again.
        if (collapsed && view.onStudy && navigation)
            navigation->selectRead(m_lectureId, view.readTab);
        if (DetailPaneNotifier *pane = m_pane.get())
            pane->setUserCollapsed(collapsed);
    });
}

bool DetailSidePane::shortcut()
{
    return async::guard(kTag, [&]() -> bool {
        const std::optional<DetailShape> shape = m_host.shape();
        if (!shape || *shape == DetailShape::phone || !m_host.inFront())
            return false;
        // An open pane passes true and folds; a collapsed one passes false and opens.
        setCollapsed(*shape == DetailShape::wideOpen);
        return true;
    });
}

void DetailSidePane::setFullyOpen(bool fullyOpen)
{
    async::guard(kTag, [&] { m_host.fullyOpen(fullyOpen); });
}

} // namespace tavoni
