/*
 * Checks that no entries give an empty message and that others are written as label and count in
 * the given order, joined by "·".
 */
#include "app/widgets/list_drop_banner_state.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

TEST(ListDropBannerMessageTest, CountsEachLabelAndJoinsThemInOrder)
{
    EXPECT_EQ(listDropBannerMessage({}), QString());
    EXPECT_EQ(listDropBannerMessage({ { QStringLiteral("강의"), 5 } }), QStringLiteral("강의 5개를 불러오지 못했어요"));
    EXPECT_EQ(listDropBannerMessage({ { QStringLiteral("폴더"), 1 }, { QStringLiteral("강의"), 2 } }),
        QStringLiteral("폴더 1개·강의 2개를 불러오지 못했어요"));
}

} // namespace
} // namespace tavoni
