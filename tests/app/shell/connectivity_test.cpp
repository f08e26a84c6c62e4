/*
 * Feeds link lists from a fake client through the connectivity providers and checks the offline
 * flag that comes out, then checks separately how reachability and transport medium turn into
 * links. The fixture puts the fake in the container and keeps a listener on the offline flag. The
 * answer to the first question passes through the event loop, so tests drain events before they
 * look at its effect, while a later report is expected to have arrived when the call returns.
 */
#include "app/shell/connectivity_providers.h"
#include "app/shell/network_information_connectivity.h"
#include "platform/async/spawn.h"
#include "platform/state/container.h"
#include "tests/support/event_loop.h"
#include "tests/support/shell_fakes.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <stdexcept>

namespace tavoni {
namespace {

using R = ConnectivityResult;
using test::drainEvents;

class ConnectivityTest : public ::testing::Test
{
protected:
    ConnectivityTest()
    {
        // Set before the listen below, so that an error raised while the providers start up is
        // recorded too.
        async::setErrorSink([this](const QString &tag, const QString &message) { errors << tag + message; });
        offline = container.listen(isOfflineProvider);
    }
    // The sink captures this fixture, so it is emptied before the members are destroyed.
    ~ConnectivityTest() override { async::setErrorSink({}); }

    test::FakeConnectivityClient client;
    // The container only borrows the client, so the client is declared above it and outlives it.
    state::Container container { state::Overrides().with(connectivityClientProvider,
        [this](state::Ref &) { return state::Service<ConnectivityClient>::borrowing(&client); }) };
    state::Listener<IsOfflineNotifier> offline;
    QStringList errors;
};

TEST_F(ConnectivityTest, IsOfflineOnlyWhenNoLinkIsLeft)
{
    const struct
    {
        const char *name;
        ConnectivityResults results;
        bool offline;
    } cases[] = {
        { "wifi", { R::wifi }, false },
        { "none", { R::none }, true },
        { "no link reported", {}, true },
        { "none beside ethernet", { R::none, R::ethernet }, false },
        { "mobile", { R::mobile }, false },
        { "unknown kind", { R::other }, false },
    };
    // The first question is answered here, so the cases run as later changes.
    client.current.setValue(ConnectivityResults { R::wifi });
    drainEvents();
    for (const auto &c : cases) {
        client.report(c.results);
        EXPECT_EQ(offline->offline(), c.offline) << c.name;
    }
}

TEST_F(ConnectivityTest, CountsAsOnlineUntilTheFirstAnswerAndWhenTheQuestionFails)
{
    drainEvents();
    EXPECT_FALSE(offline->offline());

    client.current.setException(std::make_exception_ptr(std::runtime_error("no connectivity service")));
    drainEvents();
    EXPECT_FALSE(offline->offline());
    // The failed question leaves the results without a value, and the flag reads that as online.
    EXPECT_FALSE(container.read(connectivityResultsProvider)->hasValue());
    EXPECT_TRUE(errors.isEmpty());

    client.report({ R::none });
    EXPECT_TRUE(offline->offline()) << "changes still arrive after a failed first question";
}

TEST_F(ConnectivityTest, FirstTheCurrentLinksThenEachChangeThatDiffers)
{
    ConnectivityResultsNotifier *results = container.read(connectivityResultsProvider);
    QList<ConnectivityResults> published;
    QObject::connect(
        results, &ConnectivityResultsNotifier::resultsChanged, results, [&] { published.append(*results->results()); });

    // Five inputs give three publications: the second wifi and the second none equal the list
    // before them and are left out.
    client.current.setValue(ConnectivityResults { R::wifi });
    drainEvents();
    client.report({ R::wifi });
    client.report({ R::none });
    client.report({ R::none });
    client.report({ R::none, R::ethernet });

    EXPECT_EQ(published, QList<ConnectivityResults>({ { R::wifi }, { R::none }, { R::none, R::ethernet } }));
}

TEST_F(ConnectivityTest, AChangeDuringTheFirstQuestionIsNotOverwrittenByItsLateAnswer)
{
    // The report comes while the question is still open, so the wifi answer that follows is stale
    // and must be dropped.
    client.report({ R::none });
    client.current.setValue(ConnectivityResults { R::wifi });
    drainEvents();
    EXPECT_TRUE(offline->offline());
}

TEST(ConnectivityWithoutService, AMachineWithoutAConnectivityServiceIsOnline)
{
    // The null client stands for the absent service; the flag then stays at its online default.
    state::Container container(state::Overrides().with(
        connectivityResultsProvider, [](state::Ref &ref) { return new ConnectivityResultsNotifier(ref, nullptr); }));
    state::Listener<IsOfflineNotifier> offline = container.listen(isOfflineProvider);
    drainEvents();
    EXPECT_FALSE(offline->offline());
}

TEST(NetworkInformationConnectivity, ReadsReachabilityAndMediumAsLinks)
{
    using Reach = QNetworkInformation::Reachability;
    using Medium = QNetworkInformation::TransportMedium;
    // Disconnected wins over the medium, so WiFi still gives none. In the other rows the medium
    // decides, and one that is unknown gives other, which counts as online.
    const struct
    {
        Reach reachability;
        Medium medium;
        ConnectivityResults results;
    } cases[] = {
        { Reach::Disconnected, Medium::WiFi, { R::none } },
        { Reach::Unknown, Medium::Unknown, { R::other } },
        { Reach::Online, Medium::WiFi, { R::wifi } },
        { Reach::Local, Medium::Ethernet, { R::ethernet } },
        { Reach::Site, Medium::Cellular, { R::mobile } },
        { Reach::Online, Medium::Bluetooth, { R::bluetooth } },
        { Reach::Online, Medium::Unknown, { R::other } },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(connectivityResultsOf(c.reachability, c.medium), c.results)
            << int(c.reachability) << "/" << int(c.medium);
    }
}

} // namespace
} // namespace tavoni
