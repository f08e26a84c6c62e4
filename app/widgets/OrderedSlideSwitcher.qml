import QtQuick
import Tavoni.App

// Shows one child, made from `child`; when `order` changes the old child slides out and a new one slides in, from
// the right when the order grows and from the left when it shrinks. The old child is dropped once it is out.
Item {
    id: switcher

    // The order number of the current child.
    property int order: 0
    property Component child: null
    // Slide when the order changes; the old and the new setting must both ask for it.
    property bool animate: true
    property int duration: 350
    readonly property Item currentItem: d.current
    readonly property Item previousItem: d.previous

    clip: true
    implicitWidth: d.current ? d.current.implicitWidth : 0
    implicitHeight: d.current ? d.current.implicitHeight : 0

    QtObject {
        id: d

        property Item current: null
        property Item previous: null
        property int shownOrder: 0
        property int previousOrder: 0
        property real progress: 1
        property bool settledAnimate: true
        property bool started: false
        readonly property bool sliding: previous !== null

        function make() {
            const made = switcher.child ? switcher.child.createObject(switcher, {
                "width": Qt.binding(() => switcher.width),
                "height": Qt.binding(() => switcher.height),
                "z": 1
            }) : null;
            if (made)
                made.x = Qt.binding(() => SlidingTabMotion.switcherOffset(false, d.sliding, d.shownOrder,
                    d.previousOrder, d.progress, switcher.width));
            return made;
        }

        function forgetPrevious() {
            if (previous)
                previous.destroy();
            previous = null;
        }

        function switchTo(order) {
            if (order === shownOrder)
                return;
            const slides = SlidingTabMotion.switcherAnimates(settledAnimate, switcher.animate, switcher.duration,
                AppMotion.reduced);
            slide.stop();
            forgetPrevious();
            const leaving = current;
            const leavingOrder = shownOrder;
            shownOrder = order;
            if (slides && leaving) {
                leaving.z = 0;
                leaving.enabled = false;
                leaving.x = Qt.binding(() => SlidingTabMotion.switcherOffset(true, d.sliding, d.shownOrder,
                    d.previousOrder, d.progress, switcher.width));
                previousOrder = leavingOrder;
                previous = leaving;
                progress = 0;
            } else {
                if (leaving)
                    leaving.destroy();
                progress = 1;
            }
            current = make();
            if (previous)
                slide.start();
        }

        function settleAnimate() {
            settledAnimate = switcher.animate;
        }

        // The same order under another component: the child is remade in place, without a slide.
        function remake() {
            if (current)
                current.destroy();
            current = make();
        }
    }

    NumberAnimation {
        id: slide

        target: d
        property: "progress"
        from: 0
        to: 1
        duration: switcher.duration
        onFinished: d.forgetPrevious()
    }

    onOrderChanged: if (d.started)
        d.switchTo(order)
    onChildChanged: if (d.started)
        d.remake()
    // The animate setting that was in force before a change counts as the old one until the change has settled.
    onAnimateChanged: Qt.callLater(d.settleAnimate)
    Component.onCompleted: {
        d.shownOrder = order;
        d.settledAnimate = animate;
        d.current = d.make();
        d.started = true;
    }
}
