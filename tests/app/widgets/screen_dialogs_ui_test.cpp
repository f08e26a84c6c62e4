/*
 * Asks the questions of ModalScreenDialogs in a loaded window and checks both what the opened
 * surface shows and what the awaiting caller receives. A question is passed to `answered`, which
 * awaits it in a small coroutine, lets the test act on the open surface, and spins the event loop
 * until the answer arrives. The fixture loads the screen item before it builds the dialogs,
 * because they are made for that item. The last test deletes the item and expects each question to
 * finish by itself.
 */
#include "app/theme/palette.h"
#include "app/widgets/screen_dialogs.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"

#include <QColor>

#include <memory>
#include <optional>

namespace tavoni {
namespace {

using test::spinUntil;

// A screen's dialogs over the kit's modal surfaces, in an offscreen window.
class ScreenDialogsUiTest : public test::WidgetWindow
{
public:
    ScreenDialogsUiTest()
    {
        load("Item { objectName: \"screen\"; anchors.fill: parent }");
        dialogs = std::make_unique<ModalScreenDialogs>(find("screen"));
    }

    // Runs a question to its answer; `act` answers it once its surface is open.
    template<typename T> T answered(QCoro::Task<T> question, const std::function<void()> &act)
    {
        std::optional<T> answer;
        // The lambda captures nothing and gets what it needs as parameters, because a coroutine
        // keeps its parameters in its own frame while captures stay in the lambda object. The task
        // is moved along since it cannot be copied.
        auto take = [](QCoro::Task<T> asked, std::optional<T> *into) -> QCoro::Task<void> {
            *into = co_await std::move(asked);
        };
        // QCoro tasks start at once, so the question has already been asked when `act` runs.
        QCoro::Task<void> taking = take(std::move(question), &answer);
        act();
        EXPECT_TRUE(spinUntil([&] { return answer.has_value(); }));
        // If the wait runs out, the expectation above has failed and a default T is returned, so
        // the test goes on instead of reading an empty optional.
        return answer.value_or(T {});
    }

    std::unique_ptr<ModalScreenDialogs> dialogs;
};

TEST_F(ScreenDialogsUiTest, aTextQuestionOpensWithTheRequestsTextsAndLimitAndAnswersTheTrimmedText)
{
    const std::optional<QString> typed
        = answered(dialogs->textInput({ QStringLiteral("폴더 이름 변경"), QStringLiteral("새 이름"),
                       QStringLiteral("저장"), QStringLiteral(" 물리학 "), 100 }),
            [this] {
                QQuickItem *confirm = openedPopupItem("dialogAction1");
                // A failed assertion leaves only this lambda; `answered` then still waits for an
                // answer.
                ASSERT_TRUE(confirm);
                // The counter includes the two surrounding spaces, 3 + 2 = 5 characters, whereas
                // the answer below has them trimmed.
                EXPECT_EQ(findInWindow("textInputCounter")->property("text").toString(), QStringLiteral("5/100"));
                click(confirm);
            });
    EXPECT_EQ(typed, QStringLiteral("물리학"));
}

TEST_F(ScreenDialogsUiTest, aSheetDrawsTheDestructiveRowRedAndAnswersTheTappedRowsKey)
{
    const std::optional<QString> chosen
        = answered(dialogs->actionSheet(QStringLiteral("물리학"),
                       {
                           { QStringLiteral("rename"), QStringLiteral("이름 변경") },
                           { QStringLiteral("delete"), QStringLiteral("폴더 삭제"), true },
                       }),
            [this] {
                QQuickItem *second = openedPopupItem("sheetEntry1");
                ASSERT_TRUE(second);
                const QColor danger = palette::color(palette::danger);
                EXPECT_EQ(findIn(second, "sheetEntryLabel")->property("color").value<QColor>(), danger);
                // The ordinary row is checked too, since a sheet that drew each label in the
                // danger colour would pass the line above.
                EXPECT_NE(
                    findIn(findInWindow("sheetEntry0"), "sheetEntryLabel")->property("color").value<QColor>(), danger);
                click(second);
            });
    EXPECT_EQ(chosen, QStringLiteral("delete"));
}

TEST_F(ScreenDialogsUiTest, aDisabledSheetRowSaysWhyAndCannotBeChosen)
{
    const QString why = QStringLiteral("답을 받는 중에는 지울 수 없어요.");
    const std::optional<QString> chosen
        = answered(dialogs->actionSheet(QStringLiteral("채팅"),
                       {
                           { QStringLiteral("pin"), QStringLiteral("고정") },
                           { QStringLiteral("delete"), QStringLiteral("삭제"), false, QString(), true, why },
                       }),
            [&] {
                QQuickItem *disabled = openedPopupItem("sheetEntry1");
                ASSERT_TRUE(disabled);
                QQuickItem *subtitle = findIn(disabled, "sheetEntrySubtitle");
                EXPECT_TRUE(subtitle->isVisible());
                EXPECT_EQ(subtitle->property("text").toString(), why);
                EXPECT_FALSE(findIn(findInWindow("sheetEntry0"), "sheetEntrySubtitle")->isVisible());
                click(disabled);
                // The condition never holds, so this just runs the event loop for 50 ms. A tap
                // wrongly accepted on the disabled row would answer "delete" in that time, before
                // the second click can answer "pin".
                spinUntil([] { return false; }, std::chrono::milliseconds(50));
                click(findInWindow("sheetEntry0"));
            });
    EXPECT_EQ(chosen, QStringLiteral("pin"));
}

TEST_F(ScreenDialogsUiTest, onceTheScreenIsGoneNoQuestionOpensAndEachAnswersAsDismissed)
{
    // The dialogs are not told about the deletion; they have to notice by themselves that their
    // screen is gone.
    delete find("screen");
    ASSERT_FALSE(dialogs->isMounted());
    EXPECT_EQ(dialogs->context(), nullptr);

    // Nobody answers these questions, so each must complete without input, or the wait in
    // `answered` fails.
    const auto none = [] {};
    EXPECT_FALSE(answered(dialogs->confirm(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")), none));
    EXPECT_FALSE(answered(dialogs->danger(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")), none));
    EXPECT_EQ(answered(dialogs->textInput({ QStringLiteral("a") }), none), std::nullopt);
    EXPECT_EQ(
        answered(dialogs->actionSheet(QStringLiteral("a"), { { QStringLiteral("k"), QStringLiteral("l") } }), none),
        std::nullopt);
    EXPECT_EQ(findInWindow("dialogTitle"), nullptr);
    EXPECT_EQ(findInWindow("sheetTitle"), nullptr);
}

} // namespace
} // namespace tavoni
