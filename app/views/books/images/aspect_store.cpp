/*
 * Keeps the last accepted aspect of each page and signals only when a report moves it.
 */
#include "app/views/books/images/aspect_store.h"

#include <cmath>

namespace tavoni {

bool aspectMoved(std::optional<double> kept, double reported)
{
    // Written as a negation so that NaN fails too; infinity needs the second test.
    if (!(reported > 0) || !std::isfinite(reported))
        return false;
    return !kept || std::abs(*kept - reported) >= 0.001;
}

AspectStore::AspectStore(QObject *parent)
    : QObject(parent)
{
}

std::optional<double> AspectStore::stored(int page) const
{
    const auto found = m_aspects.constFind(page);
    return found == m_aspects.constEnd() ? std::nullopt : std::optional<double>(*found);
}

bool AspectStore::report(int page, double aspect)
{
    if (!aspectMoved(stored(page), aspect))
        return false;
    m_aspects.insert(page, aspect);
    // Follows the insert, so a slot asking for the aspect gets the new one.
    Q_EMIT aspectStored(page);
    return true;
}

} // namespace tavoni
