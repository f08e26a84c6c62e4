#include "tests/support/qml_scene.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

// The picker's QML loads over its controller: without a folder list the create chip shows and takes no taps.
TEST(FolderChipPickerUi, loadsWithTheCreateChipWaitingForTheFolderList)
{
    test::QmlScene scene;
    ASSERT_TRUE(scene.load("FolderChipPicker { objectName: \"picker\"; width: 400 }"));
    QObject *create = scene.find<QObject>("createFolderChip");
    ASSERT_TRUE(create);
    EXPECT_EQ(create->property("label").toString(), QStringLiteral("+ 새 폴더"));
    EXPECT_FALSE(create->property("enabled").toBool());
}

} // namespace
} // namespace tavoni
