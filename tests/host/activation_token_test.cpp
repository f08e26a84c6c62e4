/*
 * Checks which environment variable supplies the activation token of a start: XDG_ACTIVATION_TOKEN
 * when it holds text, DESKTOP_STARTUP_ID when the first is unset or empty, and an empty token when
 * neither is set.
 */
#include "host/activation_token.h"

#include <gtest/gtest.h>

namespace tavoni::host {
namespace {

TEST(ActivationToken, IsTheWaylandTokenElseTheStartupIdElseNothing)
{
    struct Case
    {
        const char *wayland;
        const char *startupId;
        QString token;
    };
    const Case cases[] = {
        { "wayland-token", "x11-id_TIME42", QStringLiteral("wayland-token") },
        { nullptr, "x11-id_TIME42", QStringLiteral("x11-id_TIME42") },
        { "", "x11-id_TIME42", QStringLiteral("x11-id_TIME42") },
        { nullptr, nullptr, QString() },
    };
    for (const Case &c : cases) {
        // A null entry unsets the variable, so no value is left over from the case before.
        c.wayland ? qputenv("XDG_ACTIVATION_TOKEN", c.wayland) : qunsetenv("XDG_ACTIVATION_TOKEN");
        c.startupId ? qputenv("DESKTOP_STARTUP_ID", c.startupId) : qunsetenv("DESKTOP_STARTUP_ID");
        EXPECT_EQ(activationTokenOfThisStart(), c.token) << (c.wayland ? c.wayland : "-");
    }
    qunsetenv("XDG_ACTIVATION_TOKEN");
    qunsetenv("DESKTOP_STARTUP_ID");
}

} // namespace
} // namespace tavoni::host
