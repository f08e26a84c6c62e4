#include "tests/doubles/memory_preferences.h"

#include <gtest/gtest.h>

namespace {

using namespace tavoni::prefs;

TEST(MemoryPreferences, BehavesLikeTheFileStoreForTypesAndRemoval)
{
    MemoryPreferences store;
    EXPECT_TRUE(store.setStringList(QStringLiteral("list_v1"), { QStringLiteral("one") }));
    EXPECT_TRUE(store.setInt(QStringLiteral("n_v1"), 7));

    EXPECT_EQ(store.getStringList(QStringLiteral("list_v1")), QStringList { QStringLiteral("one") });
    EXPECT_FALSE(store.getString(QStringLiteral("list_v1")));
    EXPECT_FALSE(store.getDouble(QStringLiteral("n_v1")));
    EXPECT_EQ(store.keys(), (QStringList { QStringLiteral("list_v1"), QStringLiteral("n_v1") }));

    EXPECT_TRUE(store.remove(QStringLiteral("n_v1")));
    EXPECT_FALSE(store.contains(QStringLiteral("n_v1")));
}

TEST(MemoryPreferences, FailingWritesReportFailureButKeepTheValue)
{
    MemoryPreferences store;
    store.setWritesFail(true);

    EXPECT_FALSE(store.setBool(QStringLiteral("flag_v1"), true));
    EXPECT_EQ(store.getBool(QStringLiteral("flag_v1")), true);
    // The failed set kept the key in memory, so the first remove has something to write and fails.
    // It still drops the key, which is why the second succeeds with writes failing.
    EXPECT_FALSE(store.remove(QStringLiteral("flag_v1")));
    EXPECT_TRUE(store.remove(QStringLiteral("flag_v1"))) << "nothing left to remove, nothing to write";
}

} // namespace
