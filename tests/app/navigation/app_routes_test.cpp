#include "app/navigation/app_routes.h"
#include "platform/router/location.h"
#include "platform/router/route.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavoni {
namespace {

// Lecture ids come from the server and from files on disk; whatever they hold, the location made of one leads to
// that lecture's screen and gives the same id back.
TEST(DetailLocation, LeadsToTheLectureScreenWithTheSameIdWhateverTheIdHolds)
{
    const router::RouterConfig config = appRouterConfig({});
    const auto detail = std::find_if(config.routes.begin(), config.routes.end(),
        [](const router::Route &route) { return route.name == QStringLiteral("detail"); });
    ASSERT_NE(detail, config.routes.end());
    for (const QString id : { QStringLiteral("task-1"), QStringLiteral("a/b"), QStringLiteral("../trash"),
             QStringLiteral("x?y=1#z"), QStringLiteral("강의 1%") }) {
        SCOPED_TRACE(id.toStdString());
        const router::Location location = router::Location::parse(detailLocation(id));
        EXPECT_FALSE(location.hasQuery());
        const std::optional<QVariantMap> params = router::matchPattern(detail->pattern, location.path());
        ASSERT_TRUE(params.has_value());
        EXPECT_EQ(params->value(QStringLiteral("lectureId")).toString(), id);
    }
}

} // namespace
} // namespace tavoni
