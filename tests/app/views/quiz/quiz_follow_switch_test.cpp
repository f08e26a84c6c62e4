/*
 * Checks the order in which QuizFollowSwitch starts and stops following lectures, by logging each
 * start and stop.
 */
#include "app/views/quiz/quiz_follow_handle.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

TEST(QuizFollowSwitch, ANewLectureIsFollowedBeforeTheOldOneIsLetGoAndTheLastGoesWithTheSwitch)
{
    QStringList events;
    {
        QuizFollowSwitch follows([&](const QString &lectureId) -> std::function<void()> {
            events.append("follow " + lectureId);
            return [&events, lectureId] { events.append("stop " + lectureId); };
        });
        follows.switchTo(QStringLiteral("L1"));
        follows.switchTo(QStringLiteral("L2"));
        // An empty id follows nothing and just lets L2 go, so L3 then starts with nothing to stop.
        follows.switchTo(QString());
        follows.switchTo(QStringLiteral("L3"));
    }
    EXPECT_EQ(events, (QStringList { "follow L1", "follow L2", "stop L1", "stop L2", "follow L3", "stop L3" }));
}

} // namespace
} // namespace tavoni
