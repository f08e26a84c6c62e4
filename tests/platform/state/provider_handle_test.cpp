/*
 * Tests the QML type that binds a view to a notifier by provider name and key. Views are built
 * from QML text, and their `count` property shows through an ordinary binding which notifier they
 * hold and in what state. The tests reach the same notifier from C++ through the container, change
 * it there and look at the view. Draining events gives unwatched instances their chance to be
 * disposed of.
 */
#include "platform/state/provider_handle.h"

#include "platform/state/container.h"
#include "tests/platform/state/counter_notifier.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>

#include <memory>

namespace tavoni::state {
namespace {

using tavoni::test::drainEvents;
using test::CounterNotifier;

// The names here are what the QML text gives as `provider`. The key does not affect the start
// state, so tests tell keys apart by incrementing just one of them.
const Family<CounterNotifier, QString> counterByName { "qml.byName", Lifetime::AutoDispose,
    [](Ref &ref, const QString &) { return new CounterNotifier(ref, 0); } };
const Provider<CounterNotifier> plainCounter { "qml.plain", Lifetime::AutoDispose,
    [](Ref &ref) { return new CounterNotifier(ref, 0); } };

class ProviderHandleTest : public ::testing::Test
{
protected:
    ProviderHandleTest() { ProviderHandle::serve(engine, container); }

    /// A view that is a handle with the given bindings and a `count` bound through its notifier.
    std::unique_ptr<ProviderHandle> givenView(const QByteArray &bindings)
    {
        // The source is handed over as data, so the component is ready at once and can be created
        // without waiting for a load.
        QQmlComponent component(&engine);
        // A count of -1 means no notifier, which cannot be confused with a fresh one, as that
        // starts at 0.
        component.setData("import Tavoni.Platform\n"
                          "ProviderHandle {\n    "
                + bindings + "\n    readonly property int count: notifier ? notifier.state : -1\n}\n",
            QUrl());
        // The caller owns what create() returns. On a failed creation the pointer is null and the
        // check only records it, so callers must assert the view before using it.
        std::unique_ptr<ProviderHandle> view(qobject_cast<ProviderHandle *>(component.create()));
        EXPECT_TRUE(view) << component.errorString().toStdString();
        return view;
    }

    // Members are destroyed in reverse order, so the container outlives the engine it serves.
    Container container;
    QQmlEngine engine;
};

TEST_F(ProviderHandleTest, AViewBindsToItsNotifierAndLetsItGoWhenDestroyed)
{
    std::unique_ptr<ProviderHandle> view = givenView(R"(provider: "qml.byName"; key: "a")");
    ASSERT_TRUE(view);
    // Reading returns the instance the view already holds but does not keep it alive: it still
    // goes once the view is destroyed.
    QPointer<CounterNotifier> notifier = container.read(counterByName, "a");
    EXPECT_EQ(view->property("count").toInt(), 0);

    notifier->increment();
    EXPECT_EQ(view->property("count").toInt(), 1);
    drainEvents();
    ASSERT_TRUE(notifier) << "the view counts as a listener";

    view.reset();
    drainEvents();
    EXPECT_FALSE(notifier);
}

TEST_F(ProviderHandleTest, AViewRebindsToTheFreshNotifierAfterInvalidation)
{
    std::unique_ptr<ProviderHandle> view = givenView(R"(provider: "qml.plain")");
    ASSERT_TRUE(view);
    container.read(plainCounter)->increment();
    ASSERT_EQ(view->property("count").toInt(), 1);

    QMetaObject::invokeMethod(view.get(), "invalidate");

    // Checked before draining: the view has already moved from the old count of 1 to the fresh 0.
    EXPECT_EQ(view->property("count").toInt(), 0);
    drainEvents();
    EXPECT_EQ(view->notifier(), container.read(plainCounter)) << "the fresh one stays while watched";
}

TEST_F(ProviderHandleTest, AChangedKeyMovesTheViewToThatKeysNotifier)
{
    std::unique_ptr<ProviderHandle> view = givenView(R"(provider: "qml.byName"; key: "a")");
    ASSERT_TRUE(view);
    QPointer<CounterNotifier> first = container.read(counterByName, "a");

    view->setKey(QStringLiteral("b"));
    container.read(counterByName, "b")->increment();

    // Only the notifier of "b" was incremented, so 1 proves the move; the one of "a" still stands
    // at 0.
    EXPECT_EQ(view->property("count").toInt(), 1);
    drainEvents();
    EXPECT_FALSE(first);
}

TEST_F(ProviderHandleTest, AHandleThatFitsNoProviderHoldsNoNotifier)
{
    // The misfits are an unknown name, a family without its key, and a plain provider given a key.
    // In each case the view itself is still created.
    for (const QByteArray bindings :
        { R"(provider: "qml.unknown")", R"(provider: "qml.byName")", R"(provider: "qml.plain"; key: "a")" }) {
        SCOPED_TRACE(bindings.toStdString());
        std::unique_ptr<ProviderHandle> view = givenView(bindings);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->notifier(), nullptr);
        EXPECT_EQ(view->property("count").toInt(), -1);
    }
}

TEST_F(ProviderHandleTest, AnEngineNoContainerServesHoldsNoNotifier)
{
    // The fixture's container serves another engine, so this shows that serving one engine does
    // not reach the next.
    QQmlEngine unserved;
    QQmlComponent component(&unserved);
    component.setData("import Tavoni.Platform\nProviderHandle { provider: \"qml.plain\" }\n", QUrl());
    std::unique_ptr<QObject> handle(component.create());
    ASSERT_TRUE(handle) << component.errorString().toStdString();
    EXPECT_EQ(qobject_cast<ProviderHandle *>(handle.get())->notifier(), nullptr);
}

} // namespace
} // namespace tavoni::state
