#pragma once

#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

#include <QObject>
#include <QQmlEngine>

namespace tavoni::test {

/// A provider container that serves a QML engine, and a screen object belonging to that engine: what code finds
/// through `state::containerServing` in the running app (snack bars, the gate, the ledger).
class ServedContainer
{
public:
    explicit ServedContainer(state::Overrides overrides = {})
        : container(std::move(overrides))
        , screen(new QObject(&engine))
    {
        state::ProviderHandle::serve(engine, container);
    }

    QQmlEngine engine;
    state::Container container;
    /// A screen of the run, alive until the test deletes it.
    QObject *screen;
};

} // namespace tavoni::test
