/*
 * Links the page named by the navigation state, `m_pill`, with the place where the pager stands,
 * `m_position`. Outward, `follow` records a new page and `moveTo` asks the pager to show it.
 * Inward, a settled swipe arrives in `reported`, and `apply` writes it to the navigation state
 * without touching `m_pill`. `m_moves` counts the animated requests still running, so each needs
 * its `animationEnded`, or later swipes stay ignored.
 */
#include "app/views/detail/detail_pager.h"

#include "app/providers/navigation_state.h"
#include "platform/async/guard.h"

#include <cmath>

namespace tavoni {

namespace {

std::optional<ReadTab> readTabOf(PhonePill pill)
{
    switch (pill) {
    case PhonePill::glance:
        return ReadTab::glance;
    case PhonePill::keyPoints:
        return ReadTab::keyPoints;
    case PhonePill::notes:
        return ReadTab::notes;
    case PhonePill::script:
        return ReadTab::script;
    case PhonePill::chat:
    case PhonePill::quiz:
        break;
    }
    // Chat and quiz have no read tab; `apply` takes the empty result as a study page.
    return std::nullopt;
}

} // namespace

DetailPager::DetailPager(Host host, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
{
}

void DetailPager::start(const QString &lectureId, PhonePill initial, PhonePill pill)
{
    m_lectureId = lectureId;
    m_initial = initial;
    if (m_pill != pill) {
        m_pill = pill;
        Q_EMIT pillChanged();
    }
}

void DetailPager::setPosition(double position)
{
    async::guard(kTag, [&] {
        if (position == m_position)
            return;
        m_position = position;
        Q_EMIT positionChanged();
        m_host.moved();
    });
}

bool DetailPager::follow(PhonePill pill)
{
    if (pill == m_pill)
        return false;
    m_pill = pill;
    Q_EMIT pillChanged();
    return true;
}

void DetailPager::comeBack()
{
    // Setting the position here lets a following `moveTo` for the same page find the pager already
    // there and ask for nothing.
    m_position = int(m_pill);
    Q_EMIT pageRequested(int(m_pill), false);
}

void DetailPager::moveTo(PhonePill pill)
{
    if (m_host.shape() != DetailShape::phone)
        return;
    // A position of 2.4 counts as page 2, so a request for page 2 is dropped and one for page 3
    // goes out. While the pager is not laid out the position is negative, and -1 matches no page.
    const int nearest = m_position < 0 ? -1 : int(std::lround(m_position));
    if (nearest == int(pill))
        return;
    if (m_host.reducedMotion()) {
        // A jump is not counted in `m_moves`, as `animationEnded` answers only animated requests.
        Q_EMIT pageRequested(int(pill), false);
        return;
    }
    ++m_moves;
    Q_EMIT pageRequested(int(pill), true);
}

void DetailPager::apply(PhonePill pill)
{
    NavigationNotifier *navigation = m_host.navigation();
    if (!navigation)
        return;
    if (const std::optional<ReadTab> tab = readTabOf(pill)) {
        navigation->selectRead(m_lectureId, *tab);
        return;
    }
    if (pill == PhonePill::quiz)
        m_host.closePastChats();
    navigation->selectStudy(m_lectureId, pill == PhonePill::quiz ? StudySubTab::quiz : StudySubTab::chat);
    m_host.pauseAudio();
}

void DetailPager::pillPressed(int value)
{
    async::guard(kTag, [&] {
        const auto pill = PhonePill(value);
        if (pill == PhonePill::quiz)
            m_host.closePastChats();
        if (pill == PhonePill::chat || pill == PhonePill::quiz)
            m_host.pauseAudio();
    });
}

void DetailPager::reported(int page)
{
    async::guard(kTag, [&] {
        // The screen's own glides pass over pages on the way; only the user's swipes change the navigation.
        if (m_moves > 0 || m_host.shape() != DetailShape::phone || page < 0 || page > int(PhonePill::quiz))
            return;
        const auto pill = PhonePill(page);
        if (pill != m_pill)
            apply(pill);
    });
}

void DetailPager::animationEnded()
{
    async::guard(kTag, [&] {
        // Stopping at zero matters: at -1 the next glide would bring the count to 0, and the pages
        // it passes would be taken for swipes.
        if (m_moves > 0)
            --m_moves;
    });
}

} // namespace tavoni
