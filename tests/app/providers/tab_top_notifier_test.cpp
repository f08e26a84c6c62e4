/*
 * Checks the notifier that turns taps on a tab into numbered requests. The first test calls it
 * directly and compares the returned request with its stored state and its signal; the second goes
 * through the function that decides whether a tap becomes a request, and reads the outcome from
 * the nonce.
 */
#include "app/providers/tab_top/tab_top_notifier.h"
#include "platform/state/container.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace tavoni {
namespace {

TEST(TabTopNotifierTest, EveryRequestIsANewStateWithAGreaterNonce)
{
    TabTopNotifier tabTop;
    EXPECT_FALSE(tabTop.state().has_value());
    QSignalSpy requested(&tabTop, &TabTopNotifier::requested);

    const TabTopRequest first = tabTop.request(QStringLiteral("A"), TabTopTarget::script);
    const TabTopRequest second = tabTop.request(QStringLiteral("A"), TabTopTarget::script);
    const TabTopRequest third = tabTop.request(QStringLiteral("B"), TabTopTarget::glance);

    EXPECT_EQ(first, (TabTopRequest { QStringLiteral("A"), 1, TabTopTarget::script }));
    EXPECT_EQ(second, (TabTopRequest { QStringLiteral("A"), 2, TabTopTarget::script }))
        << "the same tab twice is two different states";
    // The nonce runs on across tabs: the request for B follows A's 1 and 2 with 3.
    EXPECT_EQ(third.nonce, 3);
    EXPECT_EQ(tabTop.state(), third);
    EXPECT_EQ(requested.count(), 3);
}

TEST(TabTopNotifierTest, OnlyASecondTapOnATabWithAListAsks)
{
    struct Case
    {
        const char *name;
        TabTopTarget target;
        bool retap;
        bool asks;
    };
    const Case cases[] = {
        { "a second tap on the notes", TabTopTarget::notes, true, true },
        { "a first tap switches tabs only", TabTopTarget::notes, false, false },
        { "a second tap on chat or quiz (no list)", TabTopTarget::none, true, false },
    };
    state::Container container;
    TabTopNotifier *tabTop = container.read(tabTopProvider);
    for (const Case &c : cases) {
        // All cases share one notifier, so each compares with the nonce before its own call: the
        // first raises it, the other two must leave it alone.
        const int before = tabTop->nonce();
        requestTabTopIfRetap(*tabTop, QStringLiteral("A"), c.target, c.retap);
        EXPECT_EQ(tabTop->nonce() > before, c.asks) << c.name;
        if (c.asks) {
            EXPECT_EQ(tabTop->tab(), c.target) << c.name;
        }
    }
}

} // namespace
} // namespace tavoni
