/*
 * Two flags, both set by `expect`, follow one page load and are spent apart: the navigation check
 * uses up the first, the load report the second.
 */
#include "app/widgets/video/player_page_guard.h"

namespace tavoni {

namespace {

bool isOwnDocument(const QUrl &url, const QUrl &pageUrl)
{
    // The web view hands a page given as text to its engine as a data address.
    return url.scheme() == QLatin1String("data") || url == pageUrl;
}

} // namespace

void PlayerPageGuard::expect(const QUrl &pageUrl)
{
    m_pageUrl = pageUrl;
    m_navigationAwaited = true;
    m_outcomeAwaited = true;
}

bool PlayerPageGuard::allowsNavigation(const QUrl &url, bool mainFrame)
{
    if (!mainFrame)
        return true;
    if (!m_navigationAwaited || !isOwnDocument(url, m_pageUrl))
        return false;
    m_navigationAwaited = false;
    return true;
}

std::optional<bool> PlayerPageGuard::loadOutcome(const QUrl &url, bool succeeded, bool failed)
{
    if (!m_outcomeAwaited || !isOwnDocument(url, m_pageUrl))
        return std::nullopt;
    // A success reported for the data address falls through and leaves the outcome awaited.
    if (succeeded && url == m_pageUrl) {
        m_outcomeAwaited = false;
        return true;
    }
    if (failed) {
        m_outcomeAwaited = false;
        return false;
    }
    return std::nullopt;
}

bool PlayerPageGuard::acceptsMessagesAt(const QUrl &shownUrl) const
{
    // The empty test matters before `expect`: a view showing nothing has an empty address, which
    // would equal the empty `m_pageUrl`.
    return !m_pageUrl.isEmpty() && !m_navigationAwaited && shownUrl == m_pageUrl;
}

} // namespace tavoni
