/*
 * Loads the snack bar overlay into a QML scene and checks that it follows the bars put up through
 * ErrorPresenter, including a click that travels back to the callback.
 */
#include "app/shell/error_presenter.h"
#include "app/shell/snack_bar_host.h"
#include "tests/support/qml_scene.h"

#include <gtest/gtest.h>

#include <QColor>

namespace tavoni {
namespace {

TEST(ShellQmlTest, TheSnackBarShowsTheMessageAndItsAction)
{
    test::QmlScene qml;
    ASSERT_TRUE(qml.load("SnackBarOverlay {}"));
    EXPECT_FALSE(qml.find("snackBar")->isVisible());

    QObject screen(&qml.engine); // a screen of this run
    int retried = 0;
    ErrorPresenter::show(&screen, QStringLiteral("올리지 못했어요"), QStringLiteral("다시 시도"), [&] { ++retried; });
    EXPECT_TRUE(qml.find("snackBar")->isVisible());
    EXPECT_EQ(qml.textOf("snackBarMessage"), QStringLiteral("올리지 못했어요"));
    // The colour is compared as a fixed value, so a change of the error colour in the theme has to
    // be made here too.
    EXPECT_EQ(qml.find("snackBar")->property("color").value<QColor>(), QColor(0xEF, 0x44, 0x44));
    ASSERT_TRUE(qml.find("snackBarAction")->isVisible());
    EXPECT_EQ(qml.textOf("snackBarAction"), QStringLiteral("다시 시도"));

    // One click must do both: run the callback and take the bar down.
    qml.click(qml.find<QObject>("snackBarAction"));
    EXPECT_EQ(retried, 1);
    EXPECT_FALSE(qml.find("snackBar")->isVisible());

    ErrorPresenter::showSuccess(&screen, QStringLiteral("저장했어요"));
    EXPECT_EQ(qml.find("snackBar")->property("color").value<QColor>(), QColor(0x10, 0xB9, 0x81));
    // The action item belonged to the earlier bar and must not stay visible on one that has no
    // label.
    EXPECT_FALSE(qml.find("snackBarAction")->isVisible());
}

} // namespace
} // namespace tavoni
