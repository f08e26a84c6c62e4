import QtQuick
import Tavoni.App

// Shows one of its pages at a time and slides between them in page order: a page further right comes in from the
// right. Every page stays made while hidden, so it keeps its scroll position and what it listens to; a hidden page
// is invisible (which is how its content learns it is out of view) and, like a page sliding out, takes no focus.
Item {
    id: stack

    // The page to show.
    property int index: 0
    property int duration: 350
    // The pages, one per tab, in tab order.
    default property alias pages: host.data

    // The page shown, or sliding in.
    readonly property int shownIndex: d.to
    // The page sliding out; SlidingTabMotion.none when no slide runs.
    readonly property int leavingIndex: d.leaving

    clip: true

    QtObject {
        id: d

        property int to: 0
        property int leaving: SlidingTabMotion.none
        property real progress: 1
        readonly property bool sliding: leaving !== SlidingTabMotion.none && slide.running

        function switchTo(index) {
            const next = SlidingTabMotion.stackSwitch(to, leaving, index, AppMotion.reduced);
            if (!next.changed)
                return;
            slide.stop();
            leaving = next.leaving;
            to = next.to;
            if (next.runs) {
                progress = 0;
                slide.start();
            } else {
                progress = 1;
            }
        }

        function place() {
            const children = host.children;
            for (let i = 0; i < children.length; ++i) {
                const page = children[i];
                const at = i;
                page.x = Qt.binding(() => SlidingTabMotion.stackOffset(at, d.to, d.leaving, d.sliding, d.progress,
                    stack.width));
                page.y = 0;
                page.width = Qt.binding(() => stack.width);
                page.height = Qt.binding(() => stack.height);
                page.visible = Qt.binding(() => SlidingTabMotion.stackPageVisible(at, d.to, d.leaving, d.sliding));
                // A disabled page cannot hold or take focus; hidden pages are out of the tab chain anyway.
                page.enabled = Qt.binding(() => at === d.to);
            }
        }
    }

    Item {
        id: host

        anchors.fill: parent
        onChildrenChanged: d.place()
    }

    NumberAnimation {
        id: slide

        target: d
        property: "progress"
        from: 0
        to: 1
        duration: stack.duration
        onFinished: d.leaving = SlidingTabMotion.none
    }

    onIndexChanged: d.switchTo(index)
    Component.onCompleted: {
        d.to = index;
        d.place();
    }
}
