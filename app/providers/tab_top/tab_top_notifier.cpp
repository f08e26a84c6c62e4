/*
 * Turns a repeated tap on the selected reading tab into a stored request that tab bodies can
 * watch. The guarded entry point drops first taps and tabs without a list, then the request is
 * saved and announced.
 */
#include "app/providers/tab_top/tab_top_notifier.h"

#include "platform/async/guard.h"
#include "platform/state/ref.h"

namespace tavoni {

namespace {

const QString tabTopNotifierTag = QStringLiteral("[TabTop] ");

} // namespace

TabTopNotifier::TabTopNotifier(QObject *parent)
    : QObject(parent)
{
}

TabTopRequest TabTopNotifier::request(const QString &lectureId, TabTopTarget tab)
{
    // Raised before use, so the first request carries nonce 1 and 0 keeps meaning that nothing was
    // asked yet.
    ++m_counter;
    m_state = TabTopRequest { lectureId, m_counter, tab };
    // Emitted after the state is stored, because listeners read the new values through the
    // getters.
    Q_EMIT requested();
    return *m_state;
}

void TabTopNotifier::requestIfRetap(const QString &lectureId, TabTopTarget target, bool retap)
{
    async::guard(tabTopNotifierTag, [&] {
        if (retap && target != TabTopTarget::none)
            request(lectureId, target);
    });
}

void requestTabTopIfRetap(TabTopNotifier &tabTop, const QString &lectureId, TabTopTarget target, bool retap)
{
    tabTop.requestIfRetap(lectureId, target, retap);
}

const state::Provider<TabTopNotifier> tabTopProvider { QStringLiteral("tabTop"), state::Lifetime::KeepAlive,
    [](state::Ref &) { return new TabTopNotifier(); } };

} // namespace tavoni
