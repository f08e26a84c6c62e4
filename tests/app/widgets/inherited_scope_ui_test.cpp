/*
 * Checks how an item finds the nearest InheritedScope above it and hears about changes to its
 * value. One reader sits in a small tree of scopes, and the tests move it or its parent, change
 * scope values or delete a scope. Each step is judged by the number of change signals and by the
 * value the reader then sees.
 */
#include "app/widgets/inherited_scope.h"
#include "tests/app/widgets/widget_window.h"

#include <QSignalSpy>

namespace tavoni {
namespace {

class InheritedScopeTest : public test::WidgetWindow
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(load("InheritedScope { objectName: \"a\"; value: \"A\"\n"
                         "  Item { objectName: \"middle\"\n"
                         "    Item { objectName: \"reader\"; property var seen: InheritedScope.value } } }\n"
                         "InheritedScope { objectName: \"b\"; value: \"B\"\n"
                         "  InheritedScope { objectName: \"inner\"; value: \"inner\" } }\n"
                         "Item { objectName: \"outside\" }"));
        reader = find("reader");
        ASSERT_TRUE(reader);
        // The spy starts after loading, so signals from building the tree are not counted.
        spy = std::make_unique<QSignalSpy>(InheritedScope::of(reader), &InheritedScopeAttached::valueChanged);
    }

    // This reads a QML binding, so it is current only if the change signal reached the binding;
    // calling value() directly would not show that.
    QVariant seen() const { return reader->property("seen"); }

    QQuickItem *reader = nullptr;
    std::unique_ptr<QSignalSpy> spy;
};

TEST_F(InheritedScopeTest, AReaderSeesTheNearestScopeAboveWhereverItOrAnAncestorIsMoved)
{
    EXPECT_EQ(seen(), QVariant(QStringLiteral("A")));

    struct Move
    {
        const char *item;
        const char *to;
        QVariant value;
    };
    // The moves build on one another. The third puts the reader back under "middle", so the last
    // two carry it along while its own parent stays the same.
    const Move moves[] = {
        { "reader", "b", QStringLiteral("B") },
        { "reader", "outside", QVariant() },
        { "reader", "middle", QStringLiteral("A") },
        { "middle", "inner", QStringLiteral("inner") },
        { "middle", "outside", QVariant() },
    };
    for (const Move &move : moves) {
        SCOPED_TRACE(std::string(move.item) + " under " + move.to);
        spy->clear();
        find(move.item)->setParentItem(find(move.to));
        EXPECT_EQ(spy->count(), 1);
        EXPECT_EQ(InheritedScope::of(reader)->value(), move.value);
        EXPECT_EQ(seen(), move.value);
    }
    EXPECT_EQ(InheritedScope::of(reader)->scope(), nullptr);
}

TEST_F(InheritedScopeTest, AReaderFollowsItsScopesValueAndIgnoresOtherScopesAndEqualValues)
{
    auto *a = qobject_cast<InheritedScope *>(find("a"));
    auto *b = qobject_cast<InheritedScope *>(find("b"));

    // The first call changes a scope the reader is not under, and the second sets the value its
    // scope already has.
    b->setValue(QStringLiteral("B2"));
    a->setValue(QStringLiteral("A"));
    EXPECT_EQ(spy->count(), 0);

    a->setValue(QStringLiteral("A2"));
    EXPECT_EQ(spy->count(), 1);
    EXPECT_EQ(seen(), QVariant(QStringLiteral("A2")));

    spy->clear();
    find("middle")->setParentItem(find("a")); // the same place: nothing changes for the reader
    EXPECT_EQ(spy->count(), 0);
}

TEST_F(InheritedScopeTest, AReaderLosesItsScopeWhenTheScopeGoes)
{
    find("middle")->setParentItem(find("inner"));
    spy->clear();
    // Moving "middle" changed only its visual parent. It is not owned by "inner", so the reader
    // outlives the deleted scope.
    delete find("inner");
    EXPECT_EQ(spy->count(), 1);
    EXPECT_FALSE(InheritedScope::of(reader)->value().isValid());
}

} // namespace
} // namespace tavoni
