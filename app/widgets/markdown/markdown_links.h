#pragma once

#include <QString>

namespace tavoni {

class BookPageLinks;
class UrlLauncher;

/// Opens an ordinary link of a Markdown text in the system browser. Only absolute http and https links leave the
/// app: text written by the server or a model must not start programs or open local files. Anything else, and a
/// failure to open, is ignored.
void openMarkdownLink(UrlLauncher &launcher, const QString &link);

/// A tapped link: a page link goes to `pages` (nothing when the text has no page links), any other link to
/// `openMarkdownLink`.
void routeMarkdownLink(const QString &link, BookPageLinks *pages, UrlLauncher &launcher);

} // namespace tavoni
