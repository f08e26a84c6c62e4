/*
 * Checks how the link dialog's controller judges, fills and hands over the text of its field,
 * without any QML. The clipboard and the app lifecycle are fakes lent to a container, and the
 * controller's two signals are collected in lists. Clipboard reads end later than the calls that
 * start them, so the helpers drain the event loop. Two rules run through the tests: the clipboard
 * fills the field unasked only while the user has not touched it, and the error line appears with
 * a submit or a paste, not with typing.
 */
#include "app/views/dashboard/link/url_dialog_controller.h"
#include "tests/doubles/manual_app_lifecycle.h"

#include "app/navigation/app_lifecycle.h"
#include "platform/state/container.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_clipboard.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <memory>

namespace tavoni {
namespace {

const QString videoLink = QStringLiteral("https://youtu.be/abcdefghijk?t=42");

// The link dialog's controller over a clipboard and a lifecycle the test holds, with what it put into the field and
// the link it closed with.
class UrlDialogControllerTest : public ::testing::Test
{
public:
    UrlDialogControllerTest() { reopen(); }

    /// A fresh dialog over the same clipboard and lifecycle.
    void reopen()
    {
        // Replacing the pointer destroys the previous controller, and the fresh one has no text,
        // no error and no memory of typing. The records are emptied too, so each table case sees
        // just its own signals.
        dialog = std::make_unique<UrlDialogController>(&run);
        replaced.clear();
        chosen.clear();
        QObject::connect(
            dialog.get(), &UrlDialogController::textReplaced, [this](const QString &text) { replaced.append(text); });
        QObject::connect(
            dialog.get(), &UrlDialogController::linkChosen, [this](const QString &link) { chosen.append(link); });
    }

    void opened()
    {
        dialog->autofill();
        test::drainEvents();
    }

    void paste()
    {
        dialog->paste();
        test::drainEvents();
    }

    /// The app goes to the background and comes back.
    void comeBack()
    {
        // The return is a change from hidden to resumed; going to inactive alone starts no fill.
        lifecycle.set(AppLifecycleState::hidden);
        lifecycle.set(AppLifecycleState::resumed);
        test::drainEvents();
    }

    // The container borrows the clipboard and the lifecycle, and the dialog works on the
    // container. Members are destroyed in reverse order, so the dialog goes before the container
    // and the container before what it borrows.
    test::FakeClipboard clipboard;
    ManualAppLifecycle lifecycle;
    state::Container run {
        state::Overrides()
            .with(clipboardProvider, [this](state::Ref &) { return state::Service<Clipboard>::borrowing(&clipboard); })
            .with(appLifecycleProvider,
                [this](state::Ref &) { return state::Service<AppLifecycleSource>::borrowing(&lifecycle); })
    };
    std::unique_ptr<UrlDialogController> dialog;
    QStringList replaced;
    QStringList chosen;
};

TEST_F(UrlDialogControllerTest, onlyAVideoLinkCanBeSubmittedAndItIsAnsweredTrimmed)
{
    const struct
    {
        const char *name;
        QString text;
        bool submittable;
        QStringList chosen;
    } cases[] = {
        { "a short link with a time", videoLink, true, { videoLink } },
        { "a watch link with spaces around it", QStringLiteral("  https://www.youtube.com/watch?v=abcdefghijk \n"),
            true, { QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk") } },
        { "a short link without its scheme", QStringLiteral("youtu.be/abcdefghijk?t=42"), false, {} },
        { "another site", QStringLiteral("https://video.example/watch?v=abcdefghijk"), false, {} },
        { "nothing", QString(), false, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reopen();
        dialog->edit(c.text);
        EXPECT_EQ(dialog->canSubmit(), c.submittable);
        EXPECT_FALSE(dialog->showsError());

        // submit is called for the bad texts too: it then emits nothing and turns the error line
        // on.
        dialog->submit();

        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(dialog->showsError(), !c.submittable);
    }
}

TEST_F(UrlDialogControllerTest, theErrorLineComesWithASubmitAndTypingCanOnlyTakeItAway)
{
    dialog->edit(QStringLiteral("youtu.be/abcdefghijk"));
    EXPECT_FALSE(dialog->showsError());
    dialog->submit();
    EXPECT_TRUE(dialog->showsError());

    // Still without a scheme, so the line stays. The next edit makes a valid link and removes it,
    // and going back to a bad text does not bring it up again before another submit.
    dialog->edit(QStringLiteral("youtu.be/abcdefghijkl"));
    EXPECT_TRUE(dialog->showsError());
    dialog->edit(QStringLiteral("https://youtu.be/abcdefghijkl"));
    EXPECT_FALSE(dialog->showsError());
    EXPECT_TRUE(dialog->canSubmit());
    dialog->edit(QStringLiteral("youtu.be/abcdefghijkl"));
    EXPECT_FALSE(dialog->showsError());
    EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(UrlDialogControllerTest, aPastePutsTheClipboardsTrimmedTextInAndJudgesIt)
{
    const struct
    {
        const char *name;
        QString clipboard;
        QString text;
        bool error;
    } cases[] = {
        { "a link", QStringLiteral("  ") + videoLink + QStringLiteral("\n"), videoLink, false },
        { "a link without its scheme", QStringLiteral("youtu.be/abcdefghijk"), QStringLiteral("youtu.be/abcdefghijk"),
            true },
        { "only white space", QStringLiteral(" \t"), QStringLiteral("typed"), true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reopen();
        // A failed submit first turns the error line on, so each case shows whether the paste
        // removes it. The white space trims to nothing, and then neither the text nor the line
        // changes.
        dialog->edit(QStringLiteral("typed"));
        dialog->submit();
        clipboard.content = c.clipboard;

        paste();

        EXPECT_EQ(dialog->text(), c.text);
        EXPECT_EQ(replaced, c.text == QStringLiteral("typed") ? QStringList() : QStringList { c.text });
        EXPECT_EQ(dialog->showsError(), c.error);
        EXPECT_TRUE(chosen.isEmpty());
    }
}

TEST_F(UrlDialogControllerTest, aLinkOnTheClipboardFillsTheEmptyFieldOnOpeningAndOnEachReturn)
{
    // Plain text is left out by the automatic fill, whereas an explicit paste puts in text that is
    // no link.
    clipboard.content = QStringLiteral("오늘 배운 것");
    opened();
    EXPECT_EQ(dialog->text(), QString());

    clipboard.content = QStringLiteral("  ") + videoLink;
    // This is not a return from the background, so the link waits on the clipboard until comeBack.
    lifecycle.set(AppLifecycleState::inactive);
    test::drainEvents();
    EXPECT_EQ(dialog->text(), QString());
    comeBack();
    EXPECT_EQ(dialog->text(), videoLink);
    EXPECT_EQ(replaced, QStringList { videoLink });
    EXPECT_FALSE(dialog->showsError());

    // A filled field stays as it is.
    clipboard.content = QStringLiteral("https://youtu.be/bcdefghijkl");
    comeBack();
    EXPECT_EQ(dialog->text(), videoLink);

    reopen();
    clipboard.content = videoLink;
    opened();
    EXPECT_EQ(dialog->text(), videoLink);
}

TEST_F(UrlDialogControllerTest, afterTheUserTypedTheClipboardNeverFillsTheField)
{
    const struct
    {
        const char *name;
        std::function<void(UrlDialogControllerTest &)> act;
    } cases[] = {
        { "typed, then emptied",
            [](UrlDialogControllerTest &t) {
                t.dialog->edit(QStringLiteral("h"));
                // An empty field is not enough for a fill: the edit itself counts, even after its
                // text is gone.
                t.dialog->edit(QString());
            } },
        { "typed only spaces", [](UrlDialogControllerTest &t) { t.dialog->edit(QStringLiteral("  ")); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reopen();
        c.act(*this);
        clipboard.content = videoLink;

        comeBack();
        opened();

        // The second case leaves its two spaces in the field, hence the trim.
        EXPECT_EQ(dialog->text().trimmed(), QString());
        EXPECT_TRUE(replaced.isEmpty());
    }
}

TEST_F(UrlDialogControllerTest, whatTheClipboardAnswersLateIsDroppedOnceTheUserActedOrTheDialogClosed)
{
    const struct
    {
        const char *name;
        std::function<void(UrlDialogController &)> meanwhile;
        QString text;
    } cases[] = {
        { "nothing happened", [](UrlDialogController &) {}, videoLink },
        { "the user typed", [](UrlDialogController &dialog) { dialog.edit(QStringLiteral("h")); },
            QStringLiteral("h") },
        { "the user typed and deleted it",
            [](UrlDialogController &dialog) {
                dialog.edit(QStringLiteral("h"));
                dialog.edit(QString());
            },
            QString() },
        { "the dialog closed", [](UrlDialogController &dialog) { dialog.close(); }, QString() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reopen();
        clipboard.content = videoLink;
        // Held reads leave the fill started but unanswered, so the case can act in between. The
        // first case does nothing and proves that the late answer does arrive.
        clipboard.holdReads = true;
        opened();

        c.meanwhile(*dialog);
        clipboard.releaseReads();
        test::drainEvents();

        EXPECT_EQ(dialog->text(), c.text);
    }
    clipboard.holdReads = false;
}

TEST_F(UrlDialogControllerTest, aClosedDialogNoLongerReadsTheClipboardOnReturn)
{
    opened();
    // One read for the opening is the baseline; the count, not just the empty field, shows that
    // the closed dialog does not read again.
    const int readsWhileOpen = clipboard.reads;
    EXPECT_EQ(readsWhileOpen, 1);

    dialog->close();
    clipboard.content = videoLink;
    comeBack();

    EXPECT_EQ(clipboard.reads, readsWhileOpen);
    EXPECT_EQ(dialog->text(), QString());
}

TEST_F(UrlDialogControllerTest, anUnreadableClipboardLeavesTheFieldAlone)
{
    dialog->edit(QStringLiteral("typed"));
    // A failed read is not judged like a pasted text: the field's word is no link, yet no error
    // line appears.
    clipboard.failure = std::make_exception_ptr(std::runtime_error("no clipboard"));

    paste();

    EXPECT_EQ(dialog->text(), QStringLiteral("typed"));
    EXPECT_FALSE(dialog->showsError());
}

} // namespace
} // namespace tavoni
