/*
 * Runs the force update gate through raisings, recording holds and re-checks, and compares what it
 * shows or keeps parked after each step. The gate shows an info only while no recording key is
 * held; otherwise the info waits parked until the last key is released. The driver turns short
 * step texts into gate calls and remembers which info each label produced, because the gate tells
 * infos apart by object and not by content. The last two tests call the gate directly to check
 * that identity rule and the number of change signals.
 */
#include "app/shell/force_update_gate.h"

#include <gtest/gtest.h>

#include <QHash>

#include <string>
#include <vector>

namespace tavoni {
namespace {

// One step of a gate's life, and what the gate looks like after it: "closed", "shown A" or "parked A", where A is
// the store link the info was raised with (each case raises every label once).
struct Step
{
    std::string action; // "activate A", "hold screen", "release native", "clear A"
    std::string expected;
};

// Holds one gate for one case. It keeps the infos by label so that a later step or the description
// can name the exact object an earlier step raised.
class GateDriver
{
public:
    void run(const std::string &action)
    {
        // "activate A" splits at the blank into the verb "activate" and the argument "A". For hold
        // and release the argument is the recorder's key.
        const auto space = action.find(' ');
        const std::string verb = action.substr(0, space);
        const QString arg = QString::fromStdString(action.substr(space + 1));
        if (verb == "activate") {
            gate.activate(arg);
            // The new info is shown or, during a recording, parked. The gate never has both, so
            // whichever is set is the one just raised.
            infos[arg] = gate.current() ? gate.current() : gate.parked();
        } else if (verb == "hold") {
            gate.holdWhileRecording(arg, true);
        } else if (verb == "release") {
            gate.holdWhileRecording(arg, false);
        } else if (verb == "clear") {
            // A label that was never raised would give a null pointer here.
            lastClear = gate.clearIfUnchanged(infos.value(arg));
        } else {
            ADD_FAILURE() << "unknown step " << action;
        }
    }

    std::string describe() const
    {
        // Never both: an info waits parked only while nothing shows.
        EXPECT_FALSE(gate.current() && gate.parked());
        if (gate.current())
            return "shown " + labelOf(gate.current());
        if (gate.parked())
            return "parked " + labelOf(gate.parked());
        return "closed";
    }

    // Finds the label by comparing pointers, so two infos with the same link would still be told
    // apart. "?" means the gate holds an object that no step raised.
    std::string labelOf(const ForceUpdateInfoPtr &info) const
    {
        for (auto it = infos.begin(); it != infos.end(); ++it) {
            if (it.value() == info)
                return it.key().toStdString();
        }
        return "?";
    }

    ForceUpdateGate gate { nullptr };
    QHash<QString, ForceUpdateInfoPtr> infos;
    bool lastClear = false;
};

TEST(ForceUpdateGate, FollowsRaisingsAndRecordingHoldsStepByStep)
{
    // The expected text follows each step, so a case also fixes the states on the way. With both
    // recorders holding, releasing "screen" leaves A parked, and only releasing "native" shows it.
    const struct
    {
        const char *name;
        std::vector<Step> steps;
    } cases[] = {
        { "raised without a recording shows, and the re-check closes it",
            { { "activate A", "shown A" }, { "clear A", "closed" } } },
        { "raised during a recording waits until the recording ends",
            { { "hold screen", "closed" }, { "activate A", "parked A" }, { "release screen", "shown A" } } },
        { "a second raising during one recording leaves only the second parked",
            { { "hold native", "closed" }, { "activate A", "parked A" }, { "activate B", "parked B" },
                { "release native", "shown B" } } },
        { "a recording that starts takes the screen away and brings it back",
            { { "activate A", "shown A" }, { "hold screen", "parked A" }, { "release screen", "shown A" } } },
        { "both recorders hold: releasing one keeps it parked",
            { { "hold screen", "closed" }, { "hold native", "closed" }, { "activate A", "parked A" },
                { "release screen", "parked A" }, { "release native", "shown A" } } },
        { "a further raising replaces the shown info",
            { { "activate A", "shown A" }, { "activate B", "shown B" }, { "clear A", "shown B" },
                { "clear B", "closed" } } },
        { "holding twice under one key is released by one release",
            { { "hold screen", "closed" }, { "hold screen", "closed" }, { "activate A", "parked A" },
                { "release screen", "shown A" } } },
        { "releasing a key never held changes nothing",
            { { "activate A", "shown A" }, { "release native", "shown A" } } },
        { "a hold and release with nothing raised leaves it closed",
            { { "hold screen", "closed" }, { "release screen", "closed" } } },
        { "a parked info is not cleared by the re-check",
            { { "hold screen", "closed" }, { "activate A", "parked A" }, { "clear A", "parked A" },
                { "release screen", "shown A" } } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new driver for each case, so that no hold or info carries over from the one before.
        GateDriver driver;
        for (const Step &step : c.steps) {
            driver.run(step.action);
            EXPECT_EQ(driver.describe(), step.expected) << "after " << step.action;
        }
    }
}

TEST(ForceUpdateGate, ClearsOnlyTheVeryInfoItShowsNotOneWithEqualContent)
{
    ForceUpdateGate gate { nullptr };
    // Both raisings use the same link but make two objects. Clearing with the first must fail,
    // since a re-check that began before the second raising says nothing about the newer info.
    gate.activate(QStringLiteral("https://store.example/app"));
    const ForceUpdateInfoPtr first = gate.current();
    gate.activate(QStringLiteral("https://store.example/app"));
    const ForceUpdateInfoPtr second = gate.current();

    EXPECT_FALSE(gate.clearIfUnchanged(first));
    EXPECT_EQ(gate.current(), second);
    EXPECT_TRUE(gate.clearIfUnchanged(second));
    EXPECT_FALSE(gate.shown());
}

TEST(ForceUpdateGate, TellsListenersEachTimeTheShownInfoChanges)
{
    ForceUpdateGate gate { nullptr };
    int changes = 0;
    QObject::connect(&gate, &ForceUpdateGate::infoChanged, [&] { ++changes; });

    gate.activate(std::nullopt); // shown
    gate.activate(std::nullopt); // another object shown
    gate.holdWhileRecording(QStringLiteral("screen"), true); // taken away
    gate.activate(std::nullopt); // parked: nothing on screen changes
    // The info is already off screen, so a second key changes nothing visible, and neither does
    // releasing the first key while this one is held.
    gate.holdWhileRecording(QStringLiteral("native"), true);
    gate.holdWhileRecording(QStringLiteral("screen"), false);
    // Two raisings and one removal from the screen make 3. The parked raising and the two key
    // changes add none.
    EXPECT_EQ(changes, 3);

    gate.holdWhileRecording(QStringLiteral("native"), false); // shown again
    gate.clearIfUnchanged(gate.current()); // closed
    // Showing the parked info is the fourth change and closing it the fifth.
    EXPECT_EQ(changes, 5);
}

} // namespace
} // namespace tavoni
