/*
 * Sends a tapped link either to the book's pages or, when it parses strictly and passes the
 * external check, to the launcher.
 */
#include "app/widgets/markdown/markdown_links.h"

#include "app/core/text/markdown_prep.h"
#include "app/shell/url_launcher.h"
#include "app/widgets/markdown/book_page_links.h"

#include <QUrl>

namespace tavoni {

void openMarkdownLink(UrlLauncher &launcher, const QString &link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || !isExternallyOpenable(url))
        return;
    launcher.openExternal(url);
}

void routeMarkdownLink(const QString &link, BookPageLinks *pages, UrlLauncher &launcher)
{
    // A page link ends here even when `pages` is null, so it never reaches the browser.
    if (const std::optional<int> page = bookPageFromLink(link)) {
        if (pages)
            pages->openPage(*page);
        return;
    }
    openMarkdownLink(launcher, link);
}

} // namespace tavoni
