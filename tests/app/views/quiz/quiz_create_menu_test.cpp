/*
 * Checks the menu that makes a new quiz set, as a loaded QML view with preferences and a test
 * backend behind it. The count goes from the preference to the slider, and on a tile tap from
 * there back to the preference and into the request. Each opening builds a new model, so what one
 * opening leaves to the next goes through the preference.
 */
#include "app/views/quiz/quiz_create_menu_model.h"
#include "tests/app/views/quiz/quiz_view_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

namespace tavoni::test {
namespace {

const QByteArray menuQml = R"(
QuizCreateMenu {
    objectName: "menu"
    width: 360
    lectureId: "L1"
})";

class QuizCreateMenuTest : public QuizViewTest
{
protected:
    // The key ends in the user's id, so that each user has a count of their own.
    QString countKey() const { return QStringLiteral("quiz_create_last_count.u1"); }
    /// Opens a fresh menu, as the collection does for each opening.
    QuizCreateMenuModel *openMenu()
    {
        root.reset();
        load(menuQml);
        return root ? root->findChild<QuizCreateMenuModel *>() : nullptr;
    }
    /// Repeater-made items are found through the item tree, not the object tree.
    static QQuickItem *itemNamed(QQuickItem *item, const QString &name)
    {
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = itemNamed(child, name))
                return found;
        }
        return nullptr;
    }
    void tapTile(const char *type)
    {
        // When the tile is missing, ASSERT_TRUE leaves only this helper, and the calling test runs
        // on.
        QObject *tile = itemNamed(root.get(), QStringLiteral("quizCreateTile_") + QLatin1String(type));
        ASSERT_TRUE(tile) << type;
        QMetaObject::invokeMethod(tile, "clicked");
    }
    /// The bodies of the generation requests the backend received.
    std::vector<QJsonObject> generations() const
    {
        std::vector<QJsonObject> bodies;
        for (const auto &request : server.backend.requestsTo("POST", "/api/v1/questions"))
            bodies.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object());
        return bodies;
    }
};

TEST_F(QuizCreateMenuTest, StartsAtTheRememberedCountClampedToTenThroughTwenty)
{
    const struct
    {
        std::optional<qint64> stored;
        int start;
    } cases[] = { { std::nullopt, 10 }, { 5, 10 }, { 25, 20 }, { 14, 14 } };
    for (const auto &c : cases) {
        // Cleared first, so that a case without a stored count can't see an older one.
        preferences.remove(countKey());
        if (c.stored)
            preferences.setInt(countKey(), *c.stored);
        QuizCreateMenuModel *menu = openMenu();
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->count(), c.start) << c.stored.value_or(-1);
        EXPECT_EQ(find<QObject>("quizCreateCount")->property("text").toString(), QString::number(c.start) + "문제");
    }
}

TEST_F(QuizCreateMenuTest, OnlyATileTapRemembersTheCountAndItMakesThatSetThenCloses)
{
    const std::function<void()> stop = opened(lecture);
    preferences.setInt(countKey(), 12);
    openMenu();
    QObject *slider = find<QObject>("quizCreateSlider");
    ASSERT_TRUE(slider);
    // 16.6 becomes 17, as the count is a whole number. `moved` is invoked by hand, since setting
    // the property is not a drag.
    slider->setProperty("value", 16.6);
    QMetaObject::invokeMethod(slider, "moved");
    EXPECT_EQ(root->findChild<QuizCreateMenuModel *>()->count(), 17);
    QMetaObject::invokeMethod(find<QObject>("quizCreateMenuClose"), "clicked");
    EXPECT_EQ(preferences.getInt(countKey()), 12) << "moving the slider and closing remembers nothing";

    openMenu();
    slider = find<QObject>("quizCreateSlider");
    slider->setProperty("value", 17);
    QMetaObject::invokeMethod(slider, "moved");
    // The spy has to be in place before the tap, because the menu asks to close while the tap is
    // being handled.
    QSignalSpy closed(find<QObject>("menu"), SIGNAL(closeRequested()));
    tapTile("short");

    EXPECT_EQ(closed.size(), 1);
    EXPECT_EQ(preferences.getInt(countKey()), 17);
    // The request reaches the backend some time after the tap, so it is waited for, unlike the
    // close and the stored count.
    ASSERT_TRUE(spinUntil([&] { return generations().size() == 1; }));
    EXPECT_EQ(generations()[0].value("count").toInteger(), 17);
    EXPECT_EQ(generations()[0].value("question_type").toString(), "short")
        << QJsonDocument(generations()[0]).toJson().toStdString();
    EXPECT_EQ(openMenu()->count(), 17) << "the next opening starts at the count used";
    drainEvents();
}

TEST_F(QuizCreateMenuTest, WithoutAUserTheCountIsKeptUnderAnonymous)
{
    // The user goes before the menu opens, so the model finds none. The 10 stored below is the
    // default start, kept although the slider never moved.
    userId.reset();
    openMenu();
    tapTile("ox");
    EXPECT_EQ(preferences.getInt(QStringLiteral("quiz_create_last_count.anonymous")), 10);
    EXPECT_FALSE(preferences.contains(countKey()));
    drainEvents();
}

} // namespace
} // namespace tavoni::test
