/*
 * Loads the settings page in a test window and works it with clicks, keys and text. The fixture
 * overrides the provider of the page's parts, so the controller made by the page receives what
 * parts() builds; many of these do nothing, while the sign-out asks the real question on the
 * screen item. A test sets updates if it needs it, calls show(), and then finds items by their
 * object names. Work that ends later, such as a popup opening or a task finishing, is waited for
 * on the event loop.
 */
#include "app/theme/reading_notifiers.h"
#include "app/theme/reading_stores.h"
#include "app/views/root/logout_flow.h"
#include "app/views/settings/settings_controller.h"
#include "app/widgets/reading/reading_scale_sheet.h"
#include "platform/time/iso8601.h"
#include "tests/app/widgets/composing_context.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/support/event_loop.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

namespace tavoni::test {
namespace {

// Gives a part its task around a value that is already known.
template<class T> QCoro::Task<T> given(T value)
{
    co_return value;
}

QCoro::Task<void> done()
{
    co_return;
}

// Turns the question's future into the task the part must return. The future is taken by value, so
// the coroutine's frame holds it while the question is open.
template<class T> QCoro::Task<T> awaitedFuture(async::Future<T> future)
{
    co_return co_await future;
}

// The run's reading size is remembered in the fixture's preferences; declared before the window that uses them.
struct SettingsPreferences
{
    prefs::MemoryPreferences preferences;
    // Seoul is nine hours ahead of UTC, which moves the banner's date in the first test. As part
    // of the first base class the zone is set before the window is made and lasts until after it
    // is gone.
    test::ScopedEnv tz { "TZ", "Asia/Seoul" };
};

/// The settings page in an offscreen window at 1280×800, with parts the test hands: a deletion request answering
/// 7 days of grace and a sign-out that asks the real question about three recordings waiting to be uploaded.
class SettingsScreenUiTest : protected SettingsPreferences, public WidgetWindow
{
protected:
    SettingsScreenUiTest()
        : WidgetWindow(overrides())
    {
    }

    state::Overrides overrides()
    {
        state::Overrides made;
        withReadingPreferences(made, preferences);
        made.install(settingsPartsProvider, [this](state::Ref &) {
            return new state::Service<SettingsPartsSource>(std::make_unique<SettingsPartsSource>(
                SettingsPartsSource { [this](SettingsController &controller) { return parts(controller); } }));
        });
        return made;
    }

    SettingsScreenParts parts(SettingsController &controller)
    {
        // The controller's parent is the page item. A QPointer turns null if that item is
        // destroyed while the lambdas still hold it.
        QPointer<QQuickItem> screen(qobject_cast<QQuickItem *>(controller.parent()));
        SettingsScreenParts parts;
        // Seven differs from the fallback of 30 days, so the text in the second dialog proves that
        // this answer was used.
        parts.requestAccountDeletion = [] { return given(AccountDeletion { .gracePeriodDays = 7 }); };
        parts.cancelAccountDeletion = [] { return done(); };
        // The argument is ignored; what counts here is how often the sign-out was asked for and
        // that the question about three unsent recordings opens on the page.
        parts.logoutWithUnsentCheck = [this, screen](bool) {
            ++logoutsAsked;
            return awaitedFuture(confirmLogoutWithUnsentRecordings(screen, [] { return given(3); }));
        };
        parts.storageSaverEnabled = [] { return false; };
        parts.setStorageSaverEnabled = [](bool) {};
        parts.wifiOnly = [] { return true; };
        parts.setWifiOnly = [](bool) {};
        // Read when the part is called, so a test has to change updates before show().
        parts.updateSupported = [this] { return given(updates); };
        parts.checkForUpdates = [] {};
        parts.openExternal = [](QUrl) { return true; };
        parts.version = QStringLiteral("1.4.0");
        parts.startTour
            = [](IntroTourRequest, std::function<QCoro::Task<bool>()>) { return given(IntroTourResult {}); };
        parts.showReadingScale = [this] { showReadingScaleSheet(find("screen")); };
        parts.push = [](QString) {};
        parts.go = [](QString) {};
        parts.tell = [](QString) {};
        parts.snack = [](QString) {};
        return parts;
    }

    SettingsController *controller() const { return qobject_cast<SettingsController *>(findObject("settingsState")); }
    // Loading alone is not enough for the tests: they use the controller, and this also waits
    // until it has its storage model.
    void show()
    {
        ASSERT_TRUE(load(R"(SettingsScreen { objectName: "screen"; route: null })", QSize(1280, 800)));
        ASSERT_TRUE(spinUntil([&] { return controller() && controller()->storage(); }));
    }
    // An item that does not exist counts as not shown, so the same check serves for items not
    // created and items hidden.
    bool shows(const char *name) const
    {
        QQuickItem *item = findInWindow(name);
        return item && item->isVisible();
    }

    bool updates = false;
    int logoutsAsked = 0;
};

TEST_F(SettingsScreenUiTest, TheBannerDatesThePendingDeletionLocallyAndTheUpdateItemOnlyShowsWithAnUpdater)
{
    show();
    EXPECT_FALSE(shows("deletionBanner"));
    // 16:30 UTC on 8 January is 01:30 on 9 January in Seoul, so the banner has to name the 9th.
    controller()->setDeletionScheduledAt(time::parseIso(QStringLiteral("2026-01-08T16:30:00Z")));
    ASSERT_TRUE(shows("deletionBanner"));
    EXPECT_EQ(find("deletionBanner")->property("message").toString(),
        QStringLiteral("이 계정은 2026년 1월 9일에 완전히 삭제될 예정이에요."));
    EXPECT_EQ(find("settingsVersion")->property("text").toString(), QStringLiteral("Tavoni v1.4.0"));
    EXPECT_FALSE(shows("settingsUpdate"));
    EXPECT_DOUBLE_EQ(find("settingsTextSize")->width(), 600) << "the column is at most 600 wide";
    // The condition is never true: this just lets the event loop run for 400 ms before the picture
    // is taken.
    spinUntil([] { return false; }, std::chrono::milliseconds(400));
    saveScreenshot("settings_deletion_banner");

    controller()->setDeletionScheduledAt(std::nullopt);
    EXPECT_FALSE(shows("deletionBanner"));
}

TEST_F(SettingsScreenUiTest, TheUpdateItemShowsWhenTheHostHasAnUpdater)
{
    updates = true;
    show();
    // The answer about updates comes through a task, so the item may appear only after the page
    // has loaded.
    EXPECT_TRUE(spinUntil([&] { return shows("settingsUpdate"); }));
}

TEST_F(SettingsScreenUiTest, ClosingTheReadingSizeSheetWithoutAChoiceKeepsTheSize)
{
    show();
    QQuickItem *textSize = find("settingsTextSize");
    EXPECT_EQ(findIn(textSize, "settingsItemTrailing")->property("text").toString(), QStringLiteral("기본"));
    click(textSize);
    ASSERT_TRUE(openedPopupItem("readingScaleSlider"));
    // Leaves the sheet without choosing a size.
    press(Qt::Key_Escape);
    EXPECT_TRUE(spinUntil([&] { return !shows("readingScaleSlider"); }));
    EXPECT_EQ(container.read(readingScaleStoreProvider)->name(), QStringLiteral("p100"));
    // Closing must not write the default either; the key stays absent until a size is chosen.
    EXPECT_FALSE(preferences.getString(ReadingScaleNotifier::preferenceKey));

    // Changed through the provider and not the sheet: the open page has to follow the new size by
    // itself.
    container.read(readingScaleProvider)->set(QStringLiteral("p120"));
    EXPECT_EQ(findIn(textSize, "settingsItemTrailing")->property("text").toString(), QStringLiteral("120%"));
}

TEST_F(SettingsScreenUiTest, TheDeleteButtonWaitsForTheWordAndWaitingForUploadsKeepsTheScheduledDialog)
{
    show();
    click(find("settingsDeleteAccount"));
    QQuickItem *submit = openedPopupItem("deleteSubmit");
    ASSERT_TRUE(submit);
    QQuickItem *field = findInWindow("deleteConfirmField");
    // A blank inside the word keeps the button off, blanks around it do not. The accepted case has
    // to come last, because the click on the button below uses the text it leaves in the field.
    const struct
    {
        const char *typed;
        bool enabled;
    } cases[] = { { "삭 제", false }, { " 삭제 ", true } };
    for (const auto &c : cases) {
        field->setProperty("text", QString::fromUtf8(c.typed));
        EXPECT_EQ(submit->isEnabled(), c.enabled) << c.typed;
    }
    spinUntil([] { return false; }, std::chrono::milliseconds(300));
    saveScreenshot("settings_delete_dialog");

    // The first dialog gives way to the second one, which carries the 7 days of the fixture's
    // answer.
    click(submit);
    QQuickItem *logout = openedPopupItem("scheduledLogout");
    ASSERT_TRUE(logout);
    EXPECT_FALSE(shows("deleteSubmit"));
    EXPECT_TRUE(findInWindow("deletionScheduledText")->property("text").toString().contains(QStringLiteral("7일 후")));
    saveScreenshot("settings_deletion_scheduled");

    // A tap outside does not close it.
    click(QPoint(5, 5));
    // Past the dialog's closing fade, had it begun one.
    spinUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_TRUE(shows("scheduledLogout"));

    // Opens the question about the unsent recordings on top of the scheduled dialog, which must
    // stay in place underneath.
    click(logout);
    QQuickItem *wait = openedPopupItem("dialogAction0");
    ASSERT_TRUE(wait);
    EXPECT_EQ(wait->property("text").toString(), QStringLiteral("올라갈 때까지 기다리기"));
    EXPECT_FALSE(findInWindow("scheduledLogout")->isEnabled()) << "both buttons wait while the question is open";
    EXPECT_FALSE(findInWindow("scheduledCancel")->isEnabled());
    click(wait);
    // Choosing to wait ends the sign-out without leaving, and the buttons come back once that
    // answer has passed through the task.
    EXPECT_TRUE(spinUntil([&] { return findInWindow("scheduledLogout")->isEnabled(); }));
    EXPECT_TRUE(findInWindow("scheduledCancel")->isEnabled());
    EXPECT_TRUE(shows("scheduledLogout"));
    // The disabled button and the waiting caused no second request.
    EXPECT_EQ(logoutsAsked, 1);
}

TEST_F(SettingsScreenUiTest, TheWordStillBeingComposedEnablesTheDeleteButtonAndReachesIt)
{
    show();
    test::ComposingContext context(&window);
    click(find("settingsDeleteAccount"));
    QQuickItem *submit = openedPopupItem("deleteSubmit");
    ASSERT_TRUE(submit);
    // The field's frame holds the input that takes the focus.
    click(findInWindow("deleteConfirmField"));
    // The word comes in two pieces and the composition is not finished by the test, so the button
    // has to count text the field has not yet taken over.
    context.type(QStringLiteral("삭"), QStringLiteral("제"));
    test::drainEvents();
    EXPECT_TRUE(submit->isEnabled()) << "the composition alone enables it";

    // The second dialog opens only if the submitted word was complete, so the part still being
    // composed must have reached the flow.
    click(submit);
    EXPECT_TRUE(openedPopupItem("scheduledLogout"));
}

} // namespace
} // namespace tavoni::test
