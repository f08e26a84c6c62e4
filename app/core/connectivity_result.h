#pragma once

#include <QList>

namespace tavoni {

/// One active network link as the platform reports it; `none` means no link at all.
enum class ConnectivityResult { bluetooth, wifi, ethernet, mobile, vpn, other, none };

using ConnectivityResults = QList<ConnectivityResult>;

/// Whether a report has no link but ones of kind none; true for an empty report, which callers that count an
/// empty answer as "cannot tell" check first.
bool everyLinkIsNone(const ConnectivityResults &links);

} // namespace tavoni
