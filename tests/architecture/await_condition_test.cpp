/*
 * Tests the await check on small planted source trees with known findings, then on the project's
 * own sources. Each planted tree comes with the exact messages expected from it, so wording, line
 * numbers and order are all compared. The second test turns the check into a rule for the code
 * base: one awaiting condition in the scanned folders fails it.
 */
#include "tests/architecture/await_condition.h"

#include "tests/architecture/planted_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavoni::architecture {
namespace {

namespace fs = std::filesystem;

// Spells out the message in full and does not call describe, so a change to the format or the
// wording there shows up as a failure.
std::string flagged(const std::string &file, int line, const std::string &keyword)
{
    return file + ":" + std::to_string(line) + ": co_await in the condition of " + keyword
        + ": bind the awaited value to a named const local first";
}

TEST(AwaitConditionCheck, ReportsEachConditionThatAwaits)
{
    const struct
    {
        const char *name;
        PlantedTree tree;
        std::vector<std::string> reported;
    } cases[] = {
        { "awaited values bound to named locals first, and the construct only named in comments and literals",
            {
                { "app/navigation/waker.cpp", R"src(
QCoro::Task<void> wakeFor(QString userId)
{
    // Not `if (co_await jobs->hasWork(userId))`: the frame GCC 12 gave that shape crashed.
    /* while (!co_await more()) */
    const bool hasWork = co_await jobs->hasWork(userId);
    if (hasWork)
        co_await coordinator->wake(userId);
    const char *shape = "if (co_await x)";
    const QString raw = QStringLiteral(R"(switch (co_await kind()) {)");
    const char quote = '(';
    if (quote == '(' && shape)
        co_return;
}
)src" },
                { "platform/async/loop.h", R"src(#pragma once
#if defined(TAVONI_CO_AWAIT) && (TAVONI_CO_AWAIT > 1)
#endif
inline QCoro::Task<int> first()
{
    for (int i = co_await count(); i > 0; --i)
        co_return i;
    co_return 0;
}
)src" },
                { "tests/app/outside_the_scanned_folders.cpp", "if (co_await x) {}\n" },
            },
            {} },
        { "a multi-line condition, a negation, a conjunction, a lambda coroutine, a switch and loops",
            {
                { "app/views/dashboard/flows.cpp", R"src(QCoro::Task<void> flow()
{
    if (ready
        && !alive(scope)
        || co_await std::move(duplicate))
        co_return;
    if (!co_await std::move(front))
        co_return;
    if (x && co_await check(x))
        co_return;
    auto retry = [&]() -> QCoro::Task<void> {
        while (co_await retryPendingRemoval(noted)) {
        }
    };
    switch (co_await kind()) {
    default:
        break;
    }
    do {
    } while (!co_await again());
    if constexpr (true) {
    } else if ((co_await m_store.read(key)).has_value()) {
    }
}
)src" },
                { "bench/startup/probe.cpp", "QCoro::Task<void> p() { if(co_await ping()){} }\n" },
                { "host/recording/session.cpp",
                    "QCoro::Task<void> s()\n{\n    if (const bool ok = co_await start(); ok)\n        "
                    "co_return;\n}\n" },
            },
            {
                flagged("app/views/dashboard/flows.cpp", 3, "if"),
                flagged("app/views/dashboard/flows.cpp", 7, "if"),
                flagged("app/views/dashboard/flows.cpp", 9, "if"),
                flagged("app/views/dashboard/flows.cpp", 12, "while"),
                flagged("app/views/dashboard/flows.cpp", 15, "switch"),
                flagged("app/views/dashboard/flows.cpp", 20, "while"),
                flagged("app/views/dashboard/flows.cpp", 22, "if"),
                flagged("bench/startup/probe.cpp", 1, "if"),
                flagged("host/recording/session.cpp", 3, "if"),
            } },
    };
    for (const auto &c : cases) {
        // The trace adds the case name to a failure, which the compared vectors alone would not
        // show.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(findingsIn(c.tree, checkAwaitInConditions), c.reported);
    }
}

TEST(AwaitCondition, NoConditionInTheSourceTreeAwaits)
{
    const fs::path sourceRoot(TAVONI_SOURCE_DIR);
    // The check skips folders that do not exist, so with a wrong source root it would find nothing
    // and pass. Asserting on a known file rules that out.
    ASSERT_TRUE(fs::exists(sourceRoot / "app/navigation/upload_waker.cpp")) << sourceRoot;
    // ADD_FAILURE does not end the test, so one run lists all the findings and not just the first.
    for (const AwaitConditionViolation &violation : checkAwaitInConditions(sourceRoot))
        ADD_FAILURE() << describe(violation);
}

} // namespace
} // namespace tavoni::architecture
