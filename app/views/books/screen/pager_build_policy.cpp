/*
 * Answers from three things: the pills that have been current, a count of running self moves and a
 * list-changed flag. Each change to them ends in bump, whose signal lets bindings on revision ask
 * mayBuild again.
 */
#include "app/views/books/screen/pager_build_policy.h"

#include "platform/async/guard.h"

namespace tavoni {

namespace {

const QString pagerBuildPolicyTag = QStringLiteral("[BookPager] ");

} // namespace

bool PagerBuildPolicy::mayBuild(int pill) const
{
    // For a pill never current, one running self move gives false, and true again once it ends if
    // the list is settled.
    return async::guard(
        pagerBuildPolicyTag, [&] { return m_beenCurrent.contains(pill) || (m_selfMoves == 0 && !m_listChanged); });
}

void PagerBuildPolicy::markCurrent(int pill)
{
    async::guard(pagerBuildPolicyTag, [&] {
        if (m_beenCurrent.contains(pill))
            return;
        m_beenCurrent.insert(pill);
        bump();
    });
}

void PagerBuildPolicy::beginSelfMove()
{
    async::guard(pagerBuildPolicyTag, [&] {
        ++m_selfMoves;
        bump();
    });
}

void PagerBuildPolicy::endSelfMove()
{
    async::guard(pagerBuildPolicyTag, [&] {
        // Moves may overlap, so two begins need two ends; an extra end is ignored to keep the
        // count from going negative.
        if (m_selfMoves == 0)
            return;
        --m_selfMoves;
        bump();
    });
}

void PagerBuildPolicy::markListChanged()
{
    async::guard(pagerBuildPolicyTag, [&] {
        m_listChanged = true;
        bump();
    });
}

void PagerBuildPolicy::listSettled()
{
    async::guard(pagerBuildPolicyTag, [&] {
        m_listChanged = false;
        bump();
    });
}

bool PagerBuildPolicy::swipeChooses(int pill, int current) const
{
    return async::guard(pagerBuildPolicyTag, [&] { return m_selfMoves == 0 && !m_listChanged && pill != current; });
}

void PagerBuildPolicy::bump()
{
    ++m_revision;
    Q_EMIT changed();
}

} // namespace tavoni
