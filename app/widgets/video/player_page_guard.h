#pragma once

#include <QUrl>

#include <optional>

namespace tavoni {

/// Keeps a web view on the player page the app put there. The page runs a third party's script and frames the
/// service's player; neither may take the view elsewhere, and only the app's own page, shown in the view's main
/// frame, may talk to the app.
class PlayerPageGuard
{
public:
    /// The app is about to load its page as `pageUrl`: the one main-frame navigation to let through.
    void expect(const QUrl &pageUrl);

    /// Whether a navigation to `url` goes ahead. Frames inside the page go where they like; the main frame only
    /// takes the load the app asked for (the page's text handed over as data, or its own address), once.
    bool allowsNavigation(const QUrl &url, bool mainFrame);

    /// What a main-frame load report means for the page the app asked for: true once it shows, false when it
    /// failed; none for reports about anything else (such as a refused navigation that stopped).
    std::optional<bool> loadOutcome(const QUrl &url, bool succeeded, bool failed);

    /// Whether a message posted while the main frame shows `shownUrl` comes from the app's page.
    bool acceptsMessagesAt(const QUrl &shownUrl) const;

private:
    QUrl m_pageUrl;
    bool m_navigationAwaited = false;
    bool m_outcomeAwaited = false;
};

} // namespace tavoni
