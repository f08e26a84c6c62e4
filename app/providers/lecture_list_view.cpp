/*
 * Holds the dashboard's two pieces of view state, the chosen sidebar view and the search text.
 * Both remember the user they belong to and reset when the sign-in source reports another one. The
 * search also listens to the sidebar, so choosing another view empties it. Setters that change
 * nothing stay silent, which keeps these chained resets from signalling twice.
 */
#include "app/providers/lecture_list_view.h"

#include "app/navigation/auth_state_source.h"
#include "app/providers/auth_notifier.h"
#include "app/providers/lecture_list_filter.h"
#include "platform/async/guard.h"

namespace tavoni {

namespace {
const QString lectureListViewTag = QStringLiteral("[LectureListView] ");
}

SidebarViewNotifier::SidebarViewNotifier(state::Ref ref, AuthStateSource &auth)
    : m_ref(std::move(ref))
    , m_auth(&auth)
    , m_userId(auth.current().userId)
    , m_view(SidebarView::all)
{
    connect(&auth, &AuthStateSource::changed, this,
        async::guarded(lectureListViewTag, this, &SidebarViewNotifier::followUser));
}

void SidebarViewNotifier::followUser()
{
    // Sign-in changes that keep the same user leave the view as it is.
    if (!m_auth || m_auth->current().userId == m_userId)
        return;
    m_userId = m_auth->current().userId;
    set(SidebarView::all);
}

void SidebarViewNotifier::set(const QString &view)
{
    // Passing false matters even for an unchanged id: if that folder was shown as the default one,
    // the flag drops and viewChanged is sent.
    async::guard(lectureListViewTag, [&] { showFolder(view, false); });
}

void SidebarViewNotifier::showFolder(const QString &folderId, bool defaultFolder)
{
    if (folderId == m_view && defaultFolder == m_defaultFolder)
        return;
    m_view = folderId;
    m_defaultFolder = defaultFolder;
    // One signal serves both properties, so it is sent after both are set and a listener never
    // reads a new view with the old flag.
    Q_EMIT viewChanged();
}

LectureSearchNotifier::LectureSearchNotifier(state::Ref ref, AuthStateSource &auth, SidebarViewNotifier &sidebar)
    : m_ref(std::move(ref))
    , m_auth(&auth)
    , m_userId(auth.current().userId)
{
    connect(&auth, &AuthStateSource::changed, this,
        async::guarded(lectureListViewTag, this, &LectureSearchNotifier::followUser));
    connect(&sidebar, &SidebarViewNotifier::viewChanged, this,
        async::guarded(lectureListViewTag, this, &LectureSearchNotifier::clear));
}

void LectureSearchNotifier::followUser()
{
    if (!m_auth || m_auth->current().userId == m_userId)
        return;
    m_userId = m_auth->current().userId;
    // A user change can also arrive through the sidebar's reset; whichever clear comes second
    // finds the text empty and sends nothing.
    clear();
}

void LectureSearchNotifier::set(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
}

const state::Provider<SidebarViewNotifier> sidebarViewProvider { QStringLiteral("sidebarView"),
    state::Lifetime::KeepAlive,
    [](state::Ref &ref) { return new SidebarViewNotifier(ref, *ref.watch(authProvider)); } };

const state::Provider<LectureSearchNotifier> lectureSearchProvider { QStringLiteral("lectureSearch"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) {
        // Built on the same sidebar notifier that the view provider hands out, so its changes
        // reach the search.
        return new LectureSearchNotifier(ref, *ref.watch(authProvider), *ref.watch(sidebarViewProvider));
    } };

} // namespace tavoni
