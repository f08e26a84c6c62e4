import QtQuick
import Tavoni.App

// Fades from one content to the next when `key` changes: the old content fades out during the first quarter of
// `duration`, then the new one fades in during the rest. A new content under an equal key swaps nothing.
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

        function show() {
            const leaving = current;
            // The first content shows as it is; only a change of content fades.
            const effective = leaving ? AppMotion.of(switcher.duration) : 0;
            if (leaving) {
                leaving.enabled = false;
                leaving.focus = false;
                if (effective === 0)
                    leaving.destroy();
                else
                    fadeOut.createObject(switcher, {
                        "target": leaving,
                        "duration": effective / 4
                    }).start();
            }
            shownKey = switcher.key;
            current = switcher.content ? switcher.content.createObject(switcher, {
                "width": Qt.binding(() => switcher.width),
                "height": Qt.binding(() => switcher.height),
                "opacity": effective === 0 ? 1 : 0
            }) : null;
            if (current && effective > 0)
                fadeIn.createObject(switcher, {
                    "target": current,
                    "delay": effective / 4,
                    "duration": effective * 3 / 4
                }).start();
        }
    }

    onKeyChanged: if (d.started && key !== d.shownKey)
        d.show()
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
