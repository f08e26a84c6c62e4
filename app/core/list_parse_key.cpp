/*
 * Writes a ledger key as text, such as scriptWords@a for scope "a".
 */
#include "app/core/list_parse_key.h"

namespace tavoni {

QString ListParseKey::toString() const
{
    return scope ? siteName(site) + QLatin1Char('@') + *scope : siteName(site);
}

} // namespace tavoni
