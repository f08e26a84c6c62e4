#include "app/theme/reading_stores.h"

namespace tavoni {

ReadingScaleStore::ReadingScaleStore(QObject *parent)
    : QObject(parent)
{
}

ReadingScale ReadingScaleStore::select(ReadingScale scale)
{
    if (scale != m_current) {
        m_current = scale;
        Q_EMIT changed();
    }
    return scale;
}

ReadingWidthStore::ReadingWidthStore(QObject *parent)
    : QObject(parent)
{
}

ReadingWidthMode ReadingWidthStore::select(ReadingWidthMode mode)
{
    if (mode != m_current) {
        m_current = mode;
        Q_EMIT changed();
    }
    return mode;
}

} // namespace tavoni
