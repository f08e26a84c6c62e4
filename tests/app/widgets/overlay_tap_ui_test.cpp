/*
 * Lays each overlay of a table over each tappable thing from the shared probes and clicks one
 * control of the overlay. Two counts are then compared: a signal spy tells how often the control's
 * action ran, and the root's `beneath` property must still be 0. Every pair gets a fresh scene,
 * and the click waits until the control has stopped moving, since a click aimed at an earlier
 * position could miss it.
 */
#include "app/theme/app_motion.h"
#include "app/theme/reduced_motion_source.h"
#include "tests/app/widgets/tap_probes.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/doubles/manual_reduced_motion.h"
#include "tests/support/event_loop.h"

#include <QSignalSpy>
#include <QTest>

namespace tavoni {
namespace {

using test::drainEvents;
using test::spinUntil;

// A click on a control of an open overlay runs that control alone, whatever tappable thing lies beneath it.
class OverlayTapUiTest : public test::WidgetWindow
{
protected:
    OverlayTapUiTest()
    {
        motion.set(true);
        container.read(appMotionProvider)->setSource(&motion);
    }

    /// Waits until `item` has stayed in place over a few frames.
    bool settled(QQuickItem *item)
    {
        // Starts as an empty rectangle, so the first look at an item with a size counts as a move.
        // Three unchanged looks must follow, which makes at least four looks of 20 ms each, or
        // about 80 ms.
        QRectF last;
        int still = 0;
        return spinUntil([&] {
            const QRectF now(item->mapToScene(QPointF(0, 0)), item->size());
            still = now == last ? still + 1 : 0;
            last = now;
            // Asks for a frame even when nothing has changed, so that layout work put off until
            // the next frame gets done between two looks.
            window.update();
            QTest::qWait(20);
            return still >= 3;
        });
    }

    int beneath() const { return root->property("beneath").toInt(); }

    ManualReducedMotion motion;
};

// Each opens over the whole window; `control` is clicked and `signal` of `counted` tells that its action ran.
const struct
{
    const char *name;
    const char *qml;
    const char *control;
    // Object name of the signal's sender, which may be the overlay or the control itself.
    const char *counted;
    // Kept as the text made by SIGNAL, so that senders of different classes fit in one table.
    const char *signal;
} overlayCases[] = {
    { "a sheet row",
        "ActionMenuSheet { objectName: \"overlay\";\n"
        "  entries: [{ icon: \"\", label: \"이름 변경\", destructive: false, dividerBefore: false, hasState: false,\n"
        "              selected: false, detail: \"\", disabled: false, subtitle: \"\" }] }",
        "sheetEntry0", "overlay", SIGNAL(finished(QVariant)) },
    { "a dialog button",
        "AppDialog { objectName: \"overlay\"; title: \"확인\";\n"
        "  actions: [{ label: \"확인\", variant: AppButtonVariant.Primary, enabled: true }] }",
        "dialogAction0", "overlay", SIGNAL(actionTriggered(int)) },
    { "an icon button on a drawer's panel",
        "AppSideDrawer { objectName: \"overlay\"; anchors.fill: parent; panelWidth: 300; open: true\n"
        "  AppIconButton { objectName: \"overlayControl\"; x: 100; y: 100; icon: \"x\"; tooltip: \"닫기\" } }",
        "overlayControl", "overlayControl", SIGNAL(clicked()) },
    { "a dialog's link", "AiConsentDialog { objectName: \"overlay\" }", "aiConsentPrivacyLink", "overlay",
        SIGNAL(privacyRequested()) },
};

TEST_F(OverlayTapUiTest, AClickOnAnOverlaysControlRunsItOnceAndNothingBeneath)
{
    for (const auto &under : test::tapProbesBeneath) {
        for (const auto &over : overlayCases) {
            SCOPED_TRACE(std::string(over.name) + " over " + under.name);
            ASSERT_TRUE(load(QByteArray("property int beneath: 0\n") + under.qml + "\n" + over.qml, QSize(640, 600)));
            QObject *overlay = findObject("overlay");
            ASSERT_TRUE(overlay);
            // Whatever has an open() method is a popup that must be opened here. The drawer's
            // `open` is a property already set in its QML, so its control is looked up like any
            // other item.
            const bool popup = overlay->metaObject()->indexOfMethod("open()") >= 0;
            if (popup)
                QMetaObject::invokeMethod(overlay, "open");
            QQuickItem *control = popup ? openedPopupItem(over.control) : find(over.control);
            ASSERT_TRUE(control);
            QObject *counted = findInWindow(over.counted);
            // A popup is an object but not an item, so a search among the window's items can miss
            // it.
            if (!counted)
                counted = findObject(over.counted);
            ASSERT_TRUE(counted);
            QSignalSpy acted(counted, over.signal);

            // A dialog lays its buttons out again once it knows its width.
            ASSERT_TRUE(settled(control));
            click(control);
            EXPECT_TRUE(spinUntil([&] { return acted.count() > 0; }));
            // The wait above ends at the first signal. Handling the remaining events gives a
            // second run, or a late tap beneath, the chance to show in the counts.
            drainEvents();
            EXPECT_EQ(acted.count(), 1);
            EXPECT_EQ(beneath(), 0);
            // Takes the scene down before the next pair is loaded, and lets events still queued
            // run out first.
            root.reset();
            drainEvents();
        }
    }
}

} // namespace
} // namespace tavoni
