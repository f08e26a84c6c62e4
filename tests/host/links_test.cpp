/*
 * Runs the host's link plugin and the app's link client in one process over a messenger pair. A
 * start link is given to the plugin's constructor and is asked for by the client. Later links go
 * through forwardLinks, and both kinds end in one AppLinkSource, which the fixture empties into a
 * list. Two tests leave the client out: one calls the plugin's channel directly, and others feed a
 * source by hand to check its queue and its log line.
 */
#include "app/services/app_link_source.h"
#include "app/services/app_links_client.h"
#include "host/links_plugin.h"
#include "platform/channels/messenger.h"
#include "platform/log/log.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using channels::EncodableValue;
using channels::MethodChannel;
using channels::MethodReply;
using test::await;
using test::spinUntil;

// Host and app in one process, as in `mirelo`, with what reached the app's one place of links.
struct LinksFixture
{
    explicit LinksFixture(std::optional<QString> initialLink)
        : plugin(messengers.host(), std::move(initialLink))
    {
        // Taking the links inside the signal handler empties the source each time, so received
        // holds every link once, in order of arrival.
        QObject::connect(&source, &AppLinkSource::linksPending, [this] { received += source.takePendingLinks(); });
    }

    // The pair is declared first because the plugin and the client are both constructed with one
    // of its ends.
    channels::MessengerPair messengers;
    host::LinksPlugin plugin;
    AppLinkSource source;
    AppLinksClient client { messengers.app(), source };
    QStringList received;
};

TEST(AppLinks, TheStartLinkComesFirstThenEachForwardedLinkOfTheAppsScheme)
{
    LinksFixture links(QStringLiteral("com.tavoni.app://login-callback?code=first"));
    links.client.start();
    // Forwarded before the start link's answer is in: it must still come second.
    links.plugin.forwardLinks({ "--update-now", "com.tavoni.app://login-callback?code=second", "https://evil.example/x",
        "/home/user/notes.pdf", "com.tavoni.app://third" });

    // Of the five forwarded strings only two have the app's scheme, so with the start link the
    // total is 1 + 2 = 3.
    ASSERT_TRUE(spinUntil([&] { return links.received.size() == 3; }));
    EXPECT_EQ(links.received,
        (QStringList { "com.tavoni.app://login-callback?code=first", "com.tavoni.app://login-callback?code=second",
            "com.tavoni.app://third" }));
    // The wait above ends as soon as three links are in. Running the remaining events gives a
    // repeated or wrongly accepted link the chance to show up.
    test::drainEvents();
    EXPECT_EQ(links.received.size(), 3);
}

TEST(AppLinks, WithoutAStartLinkOnlyForwardedLinksArrive)
{
    LinksFixture links(std::nullopt);
    links.client.start();
    test::drainEvents();
    EXPECT_TRUE(links.received.isEmpty());

    links.plugin.forwardLinks({ "com.tavoni.app://later" });
    ASSERT_TRUE(spinUntil([&] { return !links.received.isEmpty(); }));
    EXPECT_EQ(links.received, QStringList { "com.tavoni.app://later" });
}

TEST(AppLinks, TheHostAnswersTheStartLinkOrNullAndNothingElse)
{
    // Without a start link the answer is still a success, but it carries a null value.
    for (const std::optional<QString> &initial :
        { std::optional<QString>(), std::optional<QString>("com.tavoni.app://x") }) {
        channels::MessengerPair messengers;
        host::LinksPlugin plugin(messengers.host(), initial);
        const MethodChannel channel(messengers.app(), QStringLiteral("com.tavoni.app/app_links"));

        const MethodReply reply = await(channel.invoke(QStringLiteral("getInitialLink")));
        ASSERT_TRUE(reply.isSuccess());
        EXPECT_EQ(reply.value(), initial ? EncodableValue(*initial) : EncodableValue());
        EXPECT_TRUE(await(channel.invoke(QStringLiteral("openLink"), "com.tavoni.app://x")).isNotImplemented());
    }
}

TEST(AppLinks, AnUnreadLinkWaitsForItsReader)
{
    // Nothing is connected to this source, so both links stay queued until one take returns them
    // together and leaves it empty.
    AppLinkSource source;
    source.deliver(QStringLiteral("com.tavoni.app://a"));
    source.deliver(QStringLiteral("com.tavoni.app://b"));
    EXPECT_TRUE(source.hasPendingLinks());
    EXPECT_EQ(source.takePendingLinks(), (QStringList { "com.tavoni.app://a", "com.tavoni.app://b" }));
    EXPECT_FALSE(source.hasPendingLinks());
}

TEST(AppLinks, LogLinesNeverCarryWhatALinkMayHide)
{
    QStringList lines;
    log::setSink([&](const QString &line) { lines.append(line); });
    AppLinkSource source;
    source.deliver(QStringLiteral("com.tavoni.app://user:pw@login-callback/path-secret?code=SECRET#frag-secret"));
    // The sink writes to a local list, so it is removed before that list goes out of scope.
    log::setSink({});

    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("com.tavoni.app://login-callback")));
    for (const char *secret : { "SECRET", "pw", "path-secret", "frag-secret" })
        EXPECT_FALSE(lines[0].contains(QLatin1String(secret))) << secret;
}

} // namespace
} // namespace tavoni
