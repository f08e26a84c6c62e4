/*
 * Drives the panel on the sample lecture's screen by clicks and checks three outlets: what the
 * screen shows, which markers reach the fake server, and what the route is popped with. SetUp()
 * adds the account routes and the service override, openTour() hands the request over as the
 * route's extra, and press() and awaitStep() then alternate, since a click's effect reaches the
 * counter through the event loop. Markers arrive asynchronously too, so tests wait with
 * awaitMarkers() before reading markers().
 */
#include "app/models/intro_tour.h"
#include "app/providers/intro_tour_notifier.h"
#include "app/providers/quiz/quiz_notifier.h"
#include "app/services/api/api_service.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_icons.h"
#include "app/views/onboarding/tour/intro_tour_controller.h"
#include "app/widgets/widget_enums.h"
#include "tests/app/views/detail/detail_screen_fixture.h"
#include "tests/fakebackend/fake_account_routes.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tavoni {
namespace {

/// The tour's panel on the sample lecture's screen, opened with a tour request as the dashboard opens it, with the
/// server's markers on the fake backend.
class IntroTourPanelTest : public test::LectureDetailScreenTest
{
protected:
    void SetUp() override
    {
        // The base goes first because the routes and the override below use its server.
        LectureDetailScreenTest::SetUp();
        routes = std::make_unique<fakebackend::FakeAccountRoutes>(server->backend, server->service);
        moreOverrides = [this](state::Overrides &overrides) {
            overrides.with(apiServiceProvider, [this](state::Ref &) { return new ApiService(server->api->client()); });
        };
    }

    void TearDown() override
    {
        // The base closes first, so the routes are still there for whatever it does while closing.
        LectureDetailScreenTest::TearDown();
        routes.reset();
    }

    void openTour(QSize size, QList<IntroTourExit> exits = { IntroTourExit::file, IntroTourExit::record })
    {
        routeExtra = QVariant::fromValue(IntroTourRequest { .exits = exits });
        open(size);
    }

    /// The controller of the panel on screen; null while none shows a tour.
    IntroTourController *tour() const
    {
        QQuickItem *panel = ui->find("introTourPanel");
        return panel && panel->isVisible() ? panel->property("tour").value<IntroTourController *>() : nullptr;
    }

    // A missing item, a hidden one and one without text all give an empty string, so compare with
    // a non-empty text to prove that an item is showing.
    QString shown(const char *name) const
    {
        QQuickItem *item = ui->find(name);
        return item && item->isVisible() ? item->property("text").toString() : QString();
    }

    bool showing(const char *name) const
    {
        QQuickItem *item = ui->find(name);
        return item && item->isVisible();
    }

    /// Waits for a frame: the card's column places new buttons when it is polished for drawing, and a click before
    /// that lands on whatever stood there.
    void settle()
    {
        bool drawn = false;
        // Connected before update() so the frame asked for cannot be missed, and disconnected at
        // the end because the lambda holds a reference to a local.
        const QMetaObject::Connection frame
            = QObject::connect(&ui->window, &QQuickWindow::frameSwapped, [&drawn] { drawn = true; });
        ui->window.update();
        EXPECT_TRUE(test::spinUntil([&] { return drawn; }));
        QObject::disconnect(frame);
    }

    void press(const char *name)
    {
        // The button is looked up after the frame, when the layout has settled. A failed assertion
        // returns from this helper alone, so the calling test carries on after it.
        settle();
        QQuickItem *button = ui->find(name);
        ASSERT_TRUE(button && button->isVisible()) << name;
        ui->click(button);
        test::drainEvents();
    }

    /// Waits for the panel to show step `step` (1-based) with its entry done.
    void awaitStep(int step)
    {
        ASSERT_TRUE(test::spinUntil([&] { return shown("introTourCounter") == QStringLiteral("%1 / 5").arg(step); }))
            << "at " << shown("introTourCounter").toStdString();
        test::drainEvents();
    }

    /// The markers the fake received, each as its name and body.
    std::vector<std::pair<std::string, QJsonObject>> markers() const
    {
        std::vector<std::pair<std::string, QJsonObject>> seen;
        for (const fakebackend::FakeSeenMarker &each : routes->seenMarkers(server->user))
            seen.emplace_back(each.marker, QJsonDocument::fromJson(QByteArray::fromStdString(each.body)).object());
        return seen;
    }

    bool awaitMarkers(std::size_t count)
    {
        return test::spinUntil([&] { return routes->seenMarkers(server->user).size() >= count; });
    }

    std::unique_ptr<fakebackend::FakeAccountRoutes> routes;
};

TEST_F(IntroTourPanelTest, TheStepsDriveTheScreenAndAnExitLeavesWithIt)
{
    // The screen starts on the notes tab, so finding the glance tab at step 1 shows that the tour
    // switched it.
    before = [](NavigationNotifier &navigation) { navigation.selectRead(kSampleLectureId, ReadTab::notes); };
    openTour(QSize(480, 800));
    awaitStep(1);
    EXPECT_EQ(shown("introTourTitle"), "강의가 노트가 돼요");
    EXPECT_EQ(view().readTab, ReadTab::glance);
    EXPECT_TRUE(showing("introTourNext"));
    EXPECT_FALSE(showing("introTourPass"));

    press("introTourNext");
    awaitStep(2);
    EXPECT_EQ(view().readTab, ReadTab::notes);
    QQuickItem *text = ui->find("introTourText");
    EXPECT_TRUE(text->property("text").toString().contains(AppIcons::more())) << "the menu's icon stands in the text";
    EXPECT_TRUE(text->property("text").toString().contains(AppColors::textPrimary().name()))
        << "the icon in the dark text colour";
    settle();
    ui->saveScreenshot("intro_tour_menu_icon");

    // The chat step waits for a question sent after it was entered.
    ui->container.read(introTourProvider)->recordChatSend(kSampleLectureId);
    // The send above happened at step 2 and is part of the count when step 3 is entered, so the
    // next button stays disabled until the second send below.
    press("introTourNext");
    awaitStep(3);
    EXPECT_EQ(view().studySub, StudySubTab::chat);
    EXPECT_FALSE(ui->find("introTourNext")->isEnabled());
    EXPECT_TRUE(showing("introTourPass"));
    ui->container.read(introTourProvider)->recordChatSend(kSampleLectureId);
    ASSERT_TRUE(test::spinUntil([&] { return ui->find("introTourNext")->isEnabled(); }));
    EXPECT_FALSE(showing("introTourPass"));
    EXPECT_EQ(tour()->text(), "답을 다 읽었으면 다음으로 넘어가세요.");
    ASSERT_TRUE(awaitMarkers(1));
    EXPECT_EQ(markers().front().first, "tutorial_intro_chat");

    press("introTourNext");
    awaitStep(4);
    EXPECT_EQ(view().studySub, StudySubTab::quiz);
    EXPECT_FALSE(ui->find("introTourNext")->isEnabled()) << "the chat step's try does not carry over";
    // Passing the quiz step sends no try marker, which is why two markers are awaited at the end:
    // the chat try and the ending.
    press("introTourPass");
    awaitStep(5);
    EXPECT_FALSE(showing("introTourNext"));
    QStringList exits;
    for (QQuickItem *button : ui->findAllVisible("introTourExit"))
        exits << button->property("text").toString()
                + (button->property("variant").toInt() == AppButtonVariant::Primary ? "*" : "");
    EXPECT_EQ(exits, (QStringList { "파일 올리기*", "녹음하기" }));
    EXPECT_TRUE(showing("introTourBrowse"));
    settle();
    ui->saveScreenshot("intro_tour_last_step");

    settle();
    // Both exit buttons share one object name, so press() could not tell them apart; the last in
    // the list is the recording one.
    ui->click(ui->findAllVisible("introTourExit").last());
    ASSERT_TRUE(test::spinUntil([&] { return popped->isFinished(); }));
    EXPECT_EQ(popped->result().value<IntroTourExit>(), IntroTourExit::record);
    EXPECT_EQ(router.locationText(), "/dashboard");
    ASSERT_TRUE(awaitMarkers(2));
    const auto [marker, body] = markers().back();
    EXPECT_EQ(marker, "tutorial_intro");
    EXPECT_EQ(body.value("outcome").toString(), "completed");
    EXPECT_EQ(body.value("step").toInt(), 5);
    EXPECT_EQ(body.value("exit").toString(), "record");
}

/// An ending other than an exit: where it is pressed, what the server gets, and whether the screen is left.
struct TourEnding
{
    const char *name;
    int step;
    const char *button;
    // Browsing counts as "completed" although it stays on the screen; a skip sends "skipped".
    const char *outcome;
    const char *exit;
    bool leaves;
};

class IntroTourEndingTest : public IntroTourPanelTest, public ::testing::WithParamInterface<TourEnding>
{
};

TEST_P(IntroTourEndingTest, IsRecordedAndOnlySkipLeaves)
{
    const TourEnding &c = GetParam();
    openTour(QSize(480, 800));
    awaitStep(1);
    // step() counts from 0 and c.step from 1. To reach step 5 the presses are next, next, pass,
    // pass, because steps 3 and 4 wait for an action.
    while (tour()->step() + 1 < c.step) {
        tour()->pending() ? press("introTourPass") : press("introTourNext");
        awaitStep(tour()->step() + 1);
    }
    press(c.button);
    ASSERT_TRUE(awaitMarkers(1));
    const auto [marker, body] = markers().back();
    EXPECT_EQ(marker, "tutorial_intro");
    EXPECT_EQ(body.value("outcome").toString(), c.outcome);
    EXPECT_EQ(body.value("step").toInt(), c.step);
    EXPECT_EQ(body.value("exit").toString(), c.exit);
    if (c.leaves) {
        ASSERT_TRUE(test::spinUntil([&] { return popped->isFinished(); }));
        EXPECT_FALSE(popped->result().isValid()) << "a skip leaves without an exit";
    } else {
        // Lets a mistaken pop happen before it is ruled out.
        test::drainEvents();
        EXPECT_FALSE(popped->isFinished()) << "browsing stays on the sample lecture";
        EXPECT_FALSE(detail->tour()->on());
        EXPECT_FALSE(showing("introTourPanel"));
    }
}

// GoogleTest builds the test names from these, so each name must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Endings, IntroTourEndingTest,
    ::testing::Values(TourEnding { "SkipOnTheChatStep", 3, "introTourSkip", "skipped", "skip", true },
        TourEnding { "BrowseOnTheLastStep", 5, "introTourBrowse", "completed", "browse", false }),
    [](const ::testing::TestParamInfo<TourEnding> &info) { return std::string(info.param.name); });

TEST_F(IntroTourPanelTest, APressUnderADialogDoesNothing)
{
    openTour(QSize(480, 800));
    awaitStep(1);
    const int dialog = router.beginDialog();
    // press() fails if the button is hidden, so an empty marker list means that the press was
    // ignored and not that it had nowhere to go.
    press("introTourSkip");
    test::drainEvents();
    EXPECT_TRUE(routes->seenMarkers(server->user).empty());
    EXPECT_FALSE(popped->isFinished());

    router.endDialog(dialog);
    press("introTourSkip");
    ASSERT_TRUE(awaitMarkers(1));
    EXPECT_TRUE(test::spinUntil([&] { return popped->isFinished(); }));
}

TEST_F(IntroTourPanelTest, OnlyTheCardShownRunsTheTourAndAMovedCardStartsAfresh)
{
    openTour(QSize(1280, 800));
    awaitStep(1);
    ASSERT_TRUE(detail->tour()->floats());
    QQuickItem *floating = ui->find("intro-tour-floating-card");
    ASSERT_TRUE(floating && floating->isVisible());
    // Through the visual tree: the wide layout's items are not QObject children of the screen.
    QList<QQuickItem *> pending { ui->root.get() };
    // The walk takes in hidden panels too, and counts those holding a controller: a hidden card
    // may exist, but its tour property must be null.
    int running = 0;
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item->objectName() == "introTourPanel")
            running += item->property("tour").value<IntroTourController *>() != nullptr;
        pending.append(item->childItems());
    }
    EXPECT_EQ(running, 1) << "a hidden card runs no steps of its own";
    settle();
    ui->saveScreenshot("intro_tour_floating_card");
    press("introTourNext");
    awaitStep(2);

    // A page laid over the screen hides it, as the stack of pages does; the tour waits where it was.
    IntroTourController *before = tour();
    QQuickItem *screen = ui->find("screen");
    screen->setVisible(false);
    test::drainEvents();
    screen->setVisible(true);
    settle();
    // A new controller could happen to get the old address, so the counter below, still at 2, is
    // the second half of the proof.
    EXPECT_EQ(tour(), before) << "the same tour, not one started afresh";
    EXPECT_EQ(shown("introTourCounter"), "2 / 5");

    // Narrow, the card docks below the screen: a new panel, from the first step with its tab.
    ui->window.resize(480, 800);
    // The resize takes effect through the event loop, and both conditions are needed: the card no
    // longer floating and the docked one in place.
    ASSERT_TRUE(test::spinUntil([&] { return !detail->tour()->floats() && ui->find("introTourDockedCard"); }));
    awaitStep(1);
    EXPECT_EQ(view().readTab, ReadTab::glance);
}

/// Qt's warnings while it lives, such as the engine's binding loops.
class QtWarnings
{
public:
    // Qt has one message handler for the whole process. The previous one is kept and put back by
    // the destructor, and gets no messages in between, so objects of this class must be destroyed
    // in reverse order of creation.
    QtWarnings() { m_previous = qInstallMessageHandler(&QtWarnings::hear); }
    ~QtWarnings() { qInstallMessageHandler(m_previous); }
    QtWarnings(const QtWarnings &) = delete;
    QtWarnings &operator=(const QtWarnings &) = delete;

    // Static because the handler is a plain function with no way to reach an object. The list
    // therefore outlives each instance and must be cleared before a test relies on it.
    static QStringList &heard()
    {
        static QStringList lines;
        return lines;
    }

private:
    static void hear(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            heard() << message;
    }

    QtMessageHandler m_previous = nullptr;
};

TEST_F(IntroTourPanelTest, BesideTheScreenTheCardTakesTheFullHeightOfItsSlot)
{
    // Installed before the screen opens so that loops reported while it is built are caught as
    // well.
    QtWarnings warnings;
    QtWarnings::heard().clear();
    openTour(QSize(1000, 560));
    awaitStep(1);
    ASSERT_EQ(detail->tour()->placement(), IntroTourPlacement::side);
    press("introTourNext");
    awaitStep(2);
    settle();
    QQuickItem *docked = ui->find("introTourDockedCard");
    ASSERT_TRUE(docked && docked->isVisible());
    // At 1000 x 560 the slot is 360 wide, since 0.4 of 1000 is 400 and is capped, and 560 high.
    // The docked card leaves 8 above and below and 16 across, giving 344 x 544.
    EXPECT_EQ(docked->height(), 560 - 8 - 8);
    EXPECT_EQ(docked->width(), 360 - 16);
    const QStringList loops = QtWarnings::heard().filter("Binding loop");
    EXPECT_TRUE(loops.isEmpty()) << loops.join('\n').toStdString();
}

} // namespace
} // namespace tavoni
