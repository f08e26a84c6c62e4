/*
 * Checks the process-wide version data and the request headers made from it. Both tests call
 * `initialize` first, because the values are static and outlast a single test.
 */
#include "app/core/app_version.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tavoni {
namespace {

using Headers = QList<std::pair<QString, QString>>;

TEST(AppVersion, CarriesTheBuildsVersionBuildAndPlatformAsHeaders)
{
    AppVersion::initialize();

    // Stops the test before the dereferences below when either value is none.
    ASSERT_TRUE(AppVersion::version() && AppVersion::buildNumber());
    EXPECT_FALSE(AppVersion::version()->isEmpty());
    EXPECT_EQ(AppVersion::platform(), QStringLiteral("linux"));
    // Compared as a list, so the order of the headers counts too.
    EXPECT_EQ(AppVersion::headers(),
        Headers({ { "X-App-Version", *AppVersion::version() }, { "X-App-Build", *AppVersion::buildNumber() },
            { "X-App-Platform", "linux" } }));
}

TEST(AppVersion, AFailedLookupLeavesAllThreeNoneAndRequestsWithoutVersionHeaders)
{
    // A successful lookup comes first, so the none values further down prove that a failure clears
    // earlier data and does not merely leave it unset.
    AppVersion::initialize([] { return PackageInfo { "2.0.0", "7" }; });
    ASSERT_EQ(AppVersion::version(), QStringLiteral("2.0.0"));

    EXPECT_THROW(AppVersion::initialize([]() -> PackageInfo { throw std::runtime_error("no package info"); }),
        std::runtime_error);

    EXPECT_EQ(AppVersion::version(), std::nullopt);
    EXPECT_EQ(AppVersion::buildNumber(), std::nullopt);
    EXPECT_EQ(AppVersion::platform(), std::nullopt);
    EXPECT_TRUE(AppVersion::headers().isEmpty());
}

} // namespace
} // namespace tavoni
