/*
 * Follows errors that no caller handles until they become log lines: exceptions from detached
 * coroutines, Qt messages, QML binding errors and exceptions that end the process. The fixture
 * turns the process-wide log sink into a list of lines, and the tests install a hook, provoke an
 * error and spin the event loop until its line arrives. The fatal case uses a death test without
 * the fixture, because its output has to be read from another process.
 */
#include "app/startup/error_hooks.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "tests/support/event_loop.h"

#include "tests/support/qt_printers.h"
#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include <QQmlComponent>
#include <QQmlEngine>

#include <cstdio>
#include <stdexcept>

namespace tavoni {
namespace {

class ErrorHooksTest : public ::testing::Test
{
protected:
    ErrorHooksTest()
    {
        // The sink is global and captures this fixture, so it must be removed before lines is
        // destroyed. The destructor body does that, as it runs before the members go.
        log::setSink([this](const QString &line) { lines << line; });
    }
    ~ErrorHooksTest() override
    {
        async::setErrorSink({});
        log::setSink({});
    }

    QStringList lines;
};

QCoro::Task<void> failLater()
{
    // Even a zero sleep suspends the coroutine, so the exception is thrown from the event loop
    // after spawn has returned, with no caller left to catch it.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    throw std::runtime_error("lost in the background");
}

TEST_F(ErrorHooksTest, AFailureOfDetachedWorkBecomesAZoneErrorLineAndTheProcessGoesOn)
{
    installZoneErrorHandler();
    async::spawn(failLater(), QStringLiteral("[sweep] "));
    ASSERT_TRUE(test::spinUntil([&] { return !lines.isEmpty(); }));
    EXPECT_EQ(lines, QStringList { QStringLiteral("[ZoneError] [sweep] lost in the background") });
}

TEST_F(ErrorHooksTest, QtDebugLinesAreDroppedAndWarningsBecomePlatformErrorLines)
{
    EXPECT_EQ(platformMessageLine(QtDebugMsg, QStringLiteral("chatter")), std::nullopt);
    EXPECT_EQ(platformMessageLine(QtInfoMsg, QStringLiteral("chatter")), std::nullopt);
    EXPECT_EQ(platformMessageLine(QtWarningMsg, QStringLiteral("w")), QStringLiteral("[PlatformError] w"));
    EXPECT_EQ(platformMessageLine(QtCriticalMsg, QStringLiteral("c")), QStringLiteral("[PlatformError] c"));
    EXPECT_EQ(platformMessageLine(QtFatalMsg, QStringLiteral("f")), QStringLiteral("[PlatformError] f"));
}

TEST_F(ErrorHooksTest, AQmlErrorIsLoggedAsTheErrorAndThenWhereItHappened)
{
    QQmlEngine engine;
    installQmlErrorHook(engine);
    QQmlComponent component(&engine);
    component.setData(
        "import QtQml\nQtObject { property int n: undefinedName + 1 }", QUrl(QStringLiteral("file:///broken.qml")));
    std::unique_ptr<QObject> made(component.create());
    // An unknown name in a binding fails when the binding is evaluated, not when the QML is
    // compiled, so the object is still created.
    ASSERT_TRUE(made);
    ASSERT_TRUE(test::spinUntil([&] { return lines.size() >= 2; }));
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("[QmlError] "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("undefinedName"))) << lines[0].toStdString();
    // The binding stands on the second line of the source given to setData, hence the 2 after the
    // URL. The column is left open.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("[QmlError] file:///broken.qml:2:"))) << lines[1].toStdString();
}

// Called below through a volatile pointer, so the compiler cannot tell at the call which function
// runs or that it throws.
[[noreturn]] void throwOutOfEverything()
{
    throw std::runtime_error("escaped every handler");
}

// Told to the log and, whatever the log is, to standard error.
TEST(ErrorHooksDeathTest, WhatEndsTheProcessIsLoggedAsAZoneErrorBeforeTheEnd)
{
    // In this style the child process starts the test binary afresh and runs up to the death
    // statement, so the sink and handler set there never reach the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::pair<const char *, log::Sink> sinks[] = {
        { "a log that goes nowhere", [](const QString &) {} },
        { "a log with a mark of its own",
            [](const QString &line) { std::fprintf(stderr, "logged: %s\n", line.toUtf8().constData()); } },
    };
    for (const auto &[what, sink] : sinks) {
        SCOPED_TRACE(what);
        // Comparing the pointers is enough, because what refers to the very element of the table.
        // The silent sink prints nothing, so its match must come from the handler writing to
        // standard error itself, while the prefix "logged: " can come only from the second sink.
        const char *const expected = what == sinks[0].first
            ? "\\[ZoneError\\] \\[terminate\\] escaped every handler"
            : "logged: \\[ZoneError\\] \\[terminate\\] escaped every handler";
        EXPECT_DEATH(
            {
                log::setSink(sink);
                installZoneErrorHandler();
                // A noexcept frame the exception cannot pass, as Qt's own frames are for exceptions from our code.
                void (*volatile thrower)() = throwOutOfEverything;
                [thrower]() noexcept { thrower(); }();
            },
            expected);
    }
}

} // namespace
} // namespace tavoni
