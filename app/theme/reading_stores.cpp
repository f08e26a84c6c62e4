/*
 * Holds the scale and width in effect for one provider container and announces changes. C++ code
 * and QML reach the same object, QML through `create`, which asks the provider defined below it.
 */
#include "app/theme/reading_stores.h"

#include "platform/state/provider_handle.h"
#include "platform/state/ref.h"

namespace tavoni {

ReadingScaleStore::ReadingScaleStore(QObject *parent)
    : QObject(parent)
{
}

ReadingScale ReadingScaleStore::select(ReadingScale scale)
{
    // Selecting the current value is silent, so a listener that selects the same value back does
    // not start a loop. The member is set before the signal, so listeners already read the new
    // value.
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

ReadingScaleStore *ReadingScaleStore::create(QQmlEngine *engine, QJSEngine *)
{
    return state::qmlSingletonOf(engine, readingScaleStoreProvider);
}

const state::Provider<ReadingScaleStore> readingScaleStoreProvider { QStringLiteral("readingScaleStore"),
    state::Lifetime::KeepAlive, [](state::Ref &) { return new ReadingScaleStore(nullptr); } };

ReadingWidthStore *ReadingWidthStore::create(QQmlEngine *engine, QJSEngine *)
{
    return state::qmlSingletonOf(engine, readingWidthStoreProvider);
}

const state::Provider<ReadingWidthStore> readingWidthStoreProvider { QStringLiteral("readingWidthStore"),
    state::Lifetime::KeepAlive, [](state::Ref &) { return new ReadingWidthStore(nullptr); } };

} // namespace tavoni
