#include "app/providers/audio/audio_notifier.h"
#include "app/providers/audio/audio_providers.h"
#include "app/providers/navigation_state.h"
#include "app/shell/connectivity_providers.h"
#include "app/views/detail/player/player_scope.h"
#include "app/views/detail/player/player_scroll_control.h"
#include "app/views/detail/toc/toc_model.h"
#include "tests/app/services/audio/fake_audio_player.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QTest>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

/// Links that are always there.
class SteadyLinks final : public ConnectivityClient
{
public:
    QCoro::Task<ConnectivityResults> checkConnectivity() override
    {
        co_return ConnectivityResults { ConnectivityResult::wifi };
    }
};

// Made before the window's container, so the players outlive the notifier that drives them.
struct ScriptedPlayers
{
    test::FakeAudioPlayers players;
    SteadyLinks links;
};

state::Overrides playerOverrides(ScriptedPlayers &scripted)
{
    state::Overrides overrides;
    scripted.players.addWithAudioTo(overrides).with(connectivityClientProvider,
        [&scripted](state::Ref &) { return state::Service<ConnectivityClient>::borrowing(&scripted.links); });
    return overrides;
}

/// A lecture of many sections, more than a drawer shows at once.
QList<Major> longTree()
{
    QList<Major> majors;
    for (int i = 0; i < 40; ++i)
        majors.append({ QStringLiteral("단원 %1").arg(i + 1), double(i * 60), {} });
    return majors;
}

// The table of contents' drawer under the floating player, stacked as both detail layouts stack them: the drawer
// reserves the player's room below its list, so the last entry can always be scrolled clear of the pill.
class TocUnderPlayerUiTest : public ScriptedPlayers, public test::WidgetWindow
{
protected:
    TocUnderPlayerUiTest()
        : test::WidgetWindow(playerOverrides(*this))
    {
        audio = container.listen(audioProvider);
        players.last()->scriptOpen(test::FakeAudioPlayer::OpenAnswer::succeeds(90min));
        test::await(audio->loadFile(QStringLiteral("/lectures/L1.m4a"), QStringLiteral("L1")));
    }

    void show(bool wide)
    {
        load(R"(
            PlayerScope {
                objectName: "scope"
                anchors.fill: parent
                DetailLayoutScope {
                    anchors.fill: parent
                    Rectangle { anchors.fill: parent; color: "#f0f0f0" }
                    LectureTocPanel { objectName: "panel"; anchors.fill: parent; lectureId: "L1"; isYoutube: true }
                    PlayerPillOverlay { anchors.fill: parent }
                }
            }
        )",
            wide ? QSize(1280, 800) : QSize(420, 640));
        auto *scope = qobject_cast<PlayerScope *>(findObject("scope"));
        if (!scope)
            scope = qobject_cast<PlayerScope *>(find("scope"));
        ASSERT_TRUE(scope);
        scope->setScrollControl(&control);
        scope->setWide(wide);
        scope->setStatus({ PlayerPhase::ready, std::nullopt });

        TocModel *toc = find("panel")->property("toc").value<TocModel *>();
        ASSERT_TRUE(toc);
        toc->setMajors({ .value = AsyncListValue::items }, longTree());
        NavigationNotifier *navigation = container.read(navigationProvider);
        navigation->selectRead("L1", ReadTab::notes);
        navigation->openToc("L1");
        QQuickItem *drawer = findIn(find("panel"), "drawerPanel");
        ASSERT_TRUE(drawer);
        ASSERT_TRUE(test::spinUntil([&] {
            return drawer->mapToScene({ 0, 0 }).x() == window.width() - drawer->width();
        }));
    }

    /// The last entry's bottom once the list has been scrolled as far as it goes, in the window.
    double lastEntryBottomAtTheEnd()
    {
        QQuickItem *list = find("tocList");
        // As far as a flick goes: the list's end, its bottom margin included.
        const auto number = [list](const char *name) { return list->property(name).toDouble(); };
        list->setProperty(
            "contentY", number("originY") + number("contentHeight") + number("bottomMargin") - list->height());
        QTest::qWait(100);
        QQuickItem *last = nullptr;
        for (QQuickItem *item : list->property("contentItem").value<QQuickItem *>()->childItems()) {
            if (item->objectName() == "tocMajorRow" && item->isVisible() && (!last || item->y() > last->y()))
                last = item;
        }
        EXPECT_TRUE(last);
        EXPECT_EQ(last ? last->property("label").toString() : QString(), QStringLiteral("40. 단원 40"));
        return last ? last->mapToScene({ 0, last->height() }).y() : 0;
    }

    PlayerScrollControl control;
    state::Listener<AudioNotifier> audio;
};

TEST_F(TocUnderPlayerUiTest, TheLastEntryOfALongListScrollsClearOfThePillInBothLayouts)
{
    for (const bool wide : { false, true }) {
        SCOPED_TRACE(wide ? "wide" : "phone");
        show(wide);
        QQuickItem *pill = find("playerPill");
        ASSERT_TRUE(pill && pill->isVisible());
        QTest::qWait(300);
        const double pillTop = pill->mapToScene({ 0, 0 }).y();
        EXPECT_LE(lastEntryBottomAtTheEnd(), pillTop);
        saveScreenshot(wide ? "toc-under-player-wide" : "toc-under-player-phone");
    }
}

} // namespace
} // namespace tavoni
