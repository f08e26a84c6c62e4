#pragma once

#include <QString>

namespace tavoni {

/// True for an http or https link whose host is the video site's main domain or short-link domain, or a
/// subdomain of either. Other schemes are refused: such a link is sent on to the server and may be opened.
bool looksLikeYoutubeUrl(const QString &text);

} // namespace tavoni
