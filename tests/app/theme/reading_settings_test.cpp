/*
 * Follows the user's reading scale and width mode from saved text to live state and back. A store
 * holds the current value, a notifier restores it from the preferences, mirrors it as state and
 * writes the user's choices, and a container creates the notifiers on the given stores. The first
 * tests cover the conversion of names, the fixture's tests the interplay of the three, and the
 * last two the providers without the fixture's overrides. Stores can outlive a container here, so
 * tests that imitate a restart must reset them by hand.
 */
#include "app/theme/reading_notifiers.h"
#include "app/theme/reading_scale.h"
#include "app/theme/reading_stores.h"
#include "platform/prefs/file_preferences.h"
#include "platform/state/container.h"
#include "tests/doubles/memory_preferences.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace tavoni {
namespace {

TEST(ReadingScaleTest, StoredTextsAreReadByNameAndByTheirEarlierNames)
{
    // Earlier names map onto today's steps: small is 90%, normal 100%, large 110% and extraLarge
    // 120%. Matching is case-sensitive, so "Large" finds nothing, just like unknown, null or
    // absent text.
    const std::pair<std::optional<QString>, std::optional<ReadingScale>> cases[] = {
        { QStringLiteral("p85"), ReadingScale::p85 },
        { QStringLiteral("p120"), ReadingScale::p120 },
        { QStringLiteral("small"), ReadingScale::p90 },
        { QStringLiteral("normal"), ReadingScale::p100 },
        { QStringLiteral("large"), ReadingScale::p110 },
        { QStringLiteral("extraLarge"), ReadingScale::p120 },
        { QStringLiteral("Large"), std::nullopt },
        { QStringLiteral("huge"), std::nullopt },
        { QString(), std::nullopt },
        { std::nullopt, std::nullopt },
    };
    for (const auto &[stored, expected] : cases)
        EXPECT_EQ(readingScaleFromStored(stored), expected) << stored.value_or("(none)").toStdString();
}

TEST(ReadingScaleTest, LabelsAndNames)
{
    // The default step is labelled with a word instead of "100%", while its stored name follows
    // the same pattern as the others.
    const std::tuple<ReadingScale, const char *, const char *, double> cases[] = {
        { ReadingScale::p80, "80%", "p80", 0.80 },
        { ReadingScale::p95, "95%", "p95", 0.95 },
        { ReadingScale::p100, "기본", "p100", 1.00 },
        { ReadingScale::p110, "110%", "p110", 1.10 },
        { ReadingScale::p120, "120%", "p120", 1.20 },
    };
    for (const auto &[scale, label, name, factor] : cases) {
        EXPECT_EQ(readingScaleLabel(scale), QString::fromUtf8(label));
        EXPECT_EQ(readingScaleName(scale), QString::fromLatin1(name));
        EXPECT_EQ(readingScaleFactor(scale), factor);
    }
}

TEST(ReadingWidthModeTest, StoredTextsMatchExactly)
{
    EXPECT_EQ(readingWidthModeFromStored(QStringLiteral("wide")), ReadingWidthMode::wide);
    EXPECT_EQ(readingWidthModeFromStored(QStringLiteral("readable")), ReadingWidthMode::readable);
    EXPECT_EQ(readingWidthModeFromStored(QStringLiteral("Wide")), std::nullopt);
    EXPECT_EQ(readingWidthModeFromStored(std::nullopt), std::nullopt);
}

// A container whose reading notifiers use the fixture's own stores and preferences, so the process-wide stores
// stay untouched.
class ReadingNotifiersTest : public ::testing::Test
{
protected:
    // The factories keep the fixture's address and the raw preferences pointer, so both must
    // outlive the container that is returned. Null preferences are passed on as they are.
    std::unique_ptr<state::Container> container(prefs::Preferences *preferences)
    {
        return std::make_unique<state::Container>(
            state::Overrides()
                .with(readingScaleProvider,
                    [this, preferences](
                        state::Ref &ref) { return new ReadingScaleNotifier(ref, scaleStore, preferences); })
                .with(readingWidthProvider, [this, preferences](state::Ref &ref) {
                    return new ReadingWidthNotifier(ref, widthStore, preferences);
                }));
    }

    // The stores belong to the fixture, not to a container, so a value selected under one
    // container is still there for the next one in the same test.
    ReadingScaleStore scaleStore { nullptr };
    ReadingWidthStore widthStore { nullptr };
    prefs::MemoryPreferences preferences;
};

TEST_F(ReadingNotifiersTest, TheStoredScaleIsRestoredIntoTheStoreAndTheState)
{
    const std::pair<std::optional<QString>, ReadingScale> cases[] = {
        { QStringLiteral("large"), ReadingScale::p110 },
        { QStringLiteral("p85"), ReadingScale::p85 },
        { QStringLiteral("huge"), ReadingScale::p100 },
        { std::nullopt, ReadingScale::p100 },
    };
    for (const auto &[stored, expected] : cases) {
        // The store is shared by the cases. Without this reset the p85 of the second case could
        // linger and hide what "huge" does, which must end at p100.
        scaleStore.select(ReadingScale::p100);
        // New preferences for each case, so that the absent-value case really finds no key.
        prefs::MemoryPreferences held;
        if (stored)
            held.setString(ReadingScaleNotifier::preferenceKey, *stored);
        auto states = container(&held);
        EXPECT_EQ(states->read(readingScaleProvider)->state(), expected);
        EXPECT_EQ(scaleStore.current(), expected);
    }
}

TEST_F(ReadingNotifiersTest, AScaleStoredAsAnotherTypeLeavesTheDefault)
{
    // The number would make sense as a percentage, but a value of the wrong type is treated like a
    // missing one and not converted.
    preferences.setInt(ReadingScaleNotifier::preferenceKey, 110);
    auto states = container(&preferences);
    EXPECT_EQ(states->read(readingScaleProvider)->state(), ReadingScale::p100);
}

TEST_F(ReadingNotifiersTest, SetTakesEffectAtOnceAndIsRemembered)
{
    auto states = container(&preferences);
    ReadingScaleNotifier *scale = states->read(readingScaleProvider);
    int changes = 0;
    // Connected after the read, so a signal sent while the stored value is restored would not be
    // counted.
    QObject::connect(scale, &ReadingScaleNotifier::stateChanged, [&] { ++changes; });

    scale->set(ReadingScale::p120);

    EXPECT_EQ(scale->state(), ReadingScale::p120);
    EXPECT_EQ(scaleStore.current(), ReadingScale::p120);
    // The choice passes through both the store and the state, yet listeners must hear of it once.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(preferences.getString(ReadingScaleNotifier::preferenceKey), QStringLiteral("p120"));
}

TEST_F(ReadingNotifiersTest, AFailedWriteKeepsTheChoiceForThisRun)
{
    auto states = container(&preferences);
    // Set after the container exists, so what fails is the saving of the choice, not the
    // restoring. The store must still take the new value.
    preferences.setWritesFail(true);
    states->read(readingScaleProvider)->set(ReadingScale::p80);
    states->read(readingWidthProvider)->set(ReadingWidthMode::wide);
    EXPECT_EQ(scaleStore.current(), ReadingScale::p80);
    EXPECT_EQ(widthStore.current(), ReadingWidthMode::wide);
}

TEST_F(ReadingNotifiersTest, TheStateFollowsSelectionsMadeInTheStore)
{
    auto states = container(&preferences);
    ReadingWidthNotifier *width = states->read(readingWidthProvider);
    // The notifier's own set is not called, so the new mode can reach its state only by way of the
    // store.
    widthStore.select(ReadingWidthMode::wide);
    EXPECT_TRUE(width->wide());
    // A selection in the store is not the user's choice made through the notifier: nothing is written.
    EXPECT_FALSE(preferences.contains(ReadingWidthNotifier::preferenceKey));
}

TEST_F(ReadingNotifiersTest, TheStoredWidthModeIsRestoredOnlyWhenSpelledExactly)
{
    preferences.setString(ReadingWidthNotifier::preferenceKey, QStringLiteral("Wide"));
    // Each call builds a new container and with it a new notifier, which is why the text changed
    // in between is read again. The temporary container lives until the end of the statement.
    EXPECT_EQ(container(&preferences)->read(readingWidthProvider)->state(), ReadingWidthMode::readable);
    preferences.setString(ReadingWidthNotifier::preferenceKey, QStringLiteral("wide"));
    EXPECT_EQ(container(&preferences)->read(readingWidthProvider)->state(), ReadingWidthMode::wide);
}

TEST_F(ReadingNotifiersTest, TogglingTwiceReturnsToTheFirstModeAndStoresEachStep)
{
    auto states = container(&preferences);
    ReadingWidthNotifier *width = states->read(readingWidthProvider);

    // The default mode is readable, so the first toggle leads to wide. The saved text is checked
    // after both steps, because a toggle that wrote only once would leave an outdated choice
    // behind.
    width->toggle();
    EXPECT_EQ(widthStore.current(), ReadingWidthMode::wide);
    EXPECT_EQ(preferences.getString(ReadingWidthNotifier::preferenceKey), QStringLiteral("wide"));

    width->toggle();
    EXPECT_EQ(widthStore.current(), ReadingWidthMode::readable);
    EXPECT_EQ(preferences.getString(ReadingWidthNotifier::preferenceKey), QStringLiteral("readable"));
}

TEST_F(ReadingNotifiersTest, ToggleAsksTheStoreNotTheState)
{
    auto states = container(&preferences);
    ReadingWidthNotifier *width = states->read(readingWidthProvider);
    // The store moves on while the notifier is not listening any more (after it was disposed, say).
    QObject::disconnect(&widthStore, nullptr, width, nullptr);
    // Now the store says wide while the state still says readable. A toggle based on the state
    // would select wide again; one based on the store gives readable.
    widthStore.select(ReadingWidthMode::wide);

    width->toggle();

    EXPECT_EQ(widthStore.current(), ReadingWidthMode::readable);
}

TEST_F(ReadingNotifiersTest, QmlChoicesByNameIgnoreUnknownNames)
{
    auto states = container(&preferences);
    ReadingScaleNotifier *scale = states->read(readingScaleProvider);
    // The overload for names selects p90, and the unknown name after it must neither change that
    // nor fall back to the default.
    scale->set(QStringLiteral("p90"));
    scale->set(QStringLiteral("huge"));
    EXPECT_EQ(scale->state(), ReadingScale::p90);
    // Names from QML are as strict about case as stored ones, so this leaves the width mode at
    // readable.
    states->read(readingWidthProvider)->set(QStringLiteral("Wide"));
    EXPECT_EQ(widthStore.current(), ReadingWidthMode::readable);
}

TEST_F(ReadingNotifiersTest, ChoicesSurviveARestartThroughTheSettingsFile)
{
    QTemporaryDir folder;
    {
        // The inner scope ends the first run. The container is destroyed before the preferences it
        // points to, and both are gone before the folder is opened again.
        prefs::FilePreferences file(folder.path());
        auto states = container(&file);
        states->read(readingScaleProvider)->set(ReadingScale::p85);
        states->read(readingWidthProvider)->set(ReadingWidthMode::wide);
    }
    // The stores have outlived the first run and still hold its choices. Back at their defaults,
    // they can get p85 and wide only from the file.
    scaleStore.select(ReadingScale::p100);
    widthStore.select(ReadingWidthMode::readable);

    prefs::FilePreferences reopened(folder.path());
    auto states = container(&reopened);

    EXPECT_EQ(states->read(readingScaleProvider)->state(), ReadingScale::p85);
    EXPECT_EQ(states->read(readingWidthProvider)->state(), ReadingWidthMode::wide);
}

TEST_F(ReadingNotifiersTest, ADisposedNotifierNoLongerFollowsItsStore)
{
    auto states = container(&preferences);
    ReadingScaleNotifier *first = states->read(readingScaleProvider);
    int changes = 0;
    QObject::connect(first, &ReadingScaleNotifier::stateChanged, [&] { ++changes; });
    // Disposes the notifier behind first, so the pointer must not be used after this line. The
    // counter stays valid because it is a local of the test.
    states->invalidate(readingScaleProvider);

    scaleStore.select(ReadingScale::p110);

    EXPECT_EQ(changes, 0);
    // Reading again creates a new notifier. Nothing was saved, since the selection bypassed the
    // notifier, so p110 comes from the store.
    EXPECT_EQ(states->read(readingScaleProvider)->state(), ReadingScale::p110);
}

TEST(ReadingProvidersTest, TheDefaultProvidersChangeTheStoreWithoutPreferences)
{
    // No overrides are given, so a choice has nowhere to be saved, but it must still reach the
    // store that this container provides.
    state::Container states;
    ReadingScaleNotifier *scale = states.read(readingScaleProvider);
    scale->set(ReadingScale::p110);
    EXPECT_EQ(states.read(readingScaleStoreProvider)->current(), ReadingScale::p110);
}

TEST(ReadingProvidersTest, TheStartUpsPreferencesReachBothNotifiers)
{
    prefs::MemoryPreferences preferences;
    // The keys are spelled out instead of taken from the notifiers' constants. If a key were
    // renamed, saved choices would no longer be found, and this test would fail.
    preferences.setString(QStringLiteral("reading_scale"), QStringLiteral("p90"));
    preferences.setString(QStringLiteral("reading_width_mode"), QStringLiteral("wide"));
    state::Overrides overrides;
    // One call connects both notifiers to the preferences. These are declared before the
    // container, so they are destroyed after it.
    state::Container states(withReadingPreferences(overrides, preferences));

    EXPECT_EQ(states.read(readingScaleProvider)->state(), ReadingScale::p90);
    EXPECT_EQ(states.read(readingWidthProvider)->state(), ReadingWidthMode::wide);
    EXPECT_EQ(states.read(readingScaleStoreProvider)->current(), ReadingScale::p90);
    EXPECT_EQ(states.read(readingWidthStoreProvider)->current(), ReadingWidthMode::wide);
}

} // namespace
} // namespace tavoni
