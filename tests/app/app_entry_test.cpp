#include "platform/embedding/app_context.h"

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

TEST(AppEntry, PutsItsRootItemIntoTheHostWindow)
{
    QQmlEngine engine;
    QQuickWindow window;
    char arg0[] = "mirelo";
    char *argv[] = {arg0, nullptr};
    TavoniAppContext context{1, argv, nullptr, &engine, &window};

    ASSERT_EQ(tavoni_app_main(&context), 0);

    auto *title = window.contentItem()->findChild<QQuickItem *>(QStringLiteral("placeholderTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Tavoni"));
}

TEST(AppEntry, RefusesAContextWithoutEngineOrWindow)
{
    TavoniAppContext context{0, nullptr, nullptr, nullptr, nullptr};
    EXPECT_NE(tavoni_app_main(&context), 0);
    EXPECT_NE(tavoni_app_main(nullptr), 0);
}

} // namespace
