import QtQuick
import Tavoni.App

// Fades from one content to the next when `key` changes: the old content fades out during the first quarter of
// `duration`, then the new one fades in during the rest. A new content under an equal key swaps nothing. The
// switch happens on the event loop's next turn, once the key and the content have both settled.
// Contents lie on top of each other, the current one on top; one that is leaving takes no input.
Item {
    id: switcher

    property var key
    property Component content: null
    property int duration: 300
    readonly property Item currentItem: d.current

    implicitWidth: d.current ? d.current.implicitWidth : 0
    implicitHeight: d.current ? d.current.implicitHeight : 0

    QtObject {
        id: d

        property Item current: null
        property var shownKey
        property bool started: false

        function settle() {
            if (switcher.key !== shownKey)
                show();
        }

        function show() {
            const leaving = current;
            const timeline = AppFadeSwitcherStyle.timeline(switcher.duration, leaving !== null, AppMotion.reduced);
            if (leaving) {
                leaving.enabled = false;
                leaving.focus = false;
                if (timeline.immediate)
                    leaving.destroy();
                else
                    fadeOut.createObject(switcher, {
                        "target": leaving,
                        "duration": timeline.fadeOut
                    }).start();
            }
            shownKey = switcher.key;
            current = switcher.content ? switcher.content.createObject(switcher, {
                "width": Qt.binding(() => switcher.width),
                "height": Qt.binding(() => switcher.height),
                "opacity": timeline.immediate ? 1 : 0
            }) : null;
            if (current && !timeline.immediate)
                fadeIn.createObject(switcher, {
                    "target": current,
                    "delay": timeline.fadeInDelay,
                    "duration": timeline.fadeIn
                }).start();
        }
    }

    // The key and the content usually follow one change of state, and their bindings hear of it in no fixed
    // order; the switch waits until both have settled, or a new key could show the old content (or an old key the
    // new one) until the next change.
    onKeyChanged: if (d.started)
        Qt.callLater(d.settle)
    onContentChanged: if (d.started)
        Qt.callLater(d.settle)
    Component.onCompleted: {
        d.started = true;
        d.show();
    }

    Component {
        id: fadeOut

        NumberAnimation {
            property: "opacity"
            to: 0
            onFinished: {
                target.destroy();
                destroy();
            }
        }
    }

    Component {
        id: fadeIn

        SequentialAnimation {
            id: sequence

            property Item target
            property int delay
            property int duration

            PauseAnimation {
                duration: sequence.delay
            }
            NumberAnimation {
                target: sequence.target
                property: "opacity"
                to: 1
                duration: sequence.duration
            }
            onFinished: destroy()
        }
    }
}
