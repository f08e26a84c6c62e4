#include "app/theme/reading_stores.h"

#include <QQmlEngine>

namespace tavoni {

ReadingScaleStore::ReadingScaleStore(QObject *parent)
    : QObject(parent)
{
}

ReadingScaleStore &ReadingScaleStore::instance()
{
    static ReadingScaleStore store(nullptr);
    return store;
}

ReadingScaleStore *ReadingScaleStore::create(QQmlEngine *, QJSEngine *)
{
    ReadingScaleStore *store = &instance();
    QQmlEngine::setObjectOwnership(store, QQmlEngine::CppOwnership);
    return store;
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

ReadingWidthStore &ReadingWidthStore::instance()
{
    static ReadingWidthStore store(nullptr);
    return store;
}

ReadingWidthStore *ReadingWidthStore::create(QQmlEngine *, QJSEngine *)
{
    ReadingWidthStore *store = &instance();
    QQmlEngine::setObjectOwnership(store, QQmlEngine::CppOwnership);
    return store;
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
