pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// One scene on a narrow window, made anew for each scene: a chart column shrunk as a whole when too tall, or the
// closing scene. The bars rise as the scene appears, the app's own bar first.
Item {
    id: narrow

    required property var scene
    required property IntroMotionState intro

    property real ownGrow: 0
    property real othersGrow: 0

    objectName: "introNarrowScene"
    clip: true

    Item {
        visible: !narrow.scene.isFinal
        width: narrow.width
        height: narrow.height

        Column {
            id: chart
            readonly property real fit: implicitHeight > narrow.height && implicitHeight > 0
                                        ? narrow.height / implicitHeight : 1
            width: narrow.width / fit
            scale: fit
            transformOrigin: Item.TopLeft

            IntroSceneText {
                width: chart.width
                scene: narrow.scene
            }
            Item {
                width: 1
                height: 24
            }
            Column {
                width: chart.width
                spacing: 8

                Repeater {
                    model: narrow.scene.isFinal ? [] : narrow.scene.bars

                    IntroBarRow {
                        required property var modelData
                        width: chart.width
                        label: modelData.label
                        isOwn: modelData.isOwn
                        fill: modelData.fill
                        grow: modelData.isOwn ? narrow.ownGrow : narrow.othersGrow
                        shown: modelData.value
                        unit: narrow.scene.unit
                        intro: narrow.intro
                    }
                }
            }
        }
    }

    IntroFinalBody {
        visible: narrow.scene.isFinal
        width: narrow.width
        height: narrow.height
        scene: narrow.scene
        onStarted: narrow.intro.finish()
        onReplayed: narrow.intro.replay()
    }

    // The own bar rises from 100 to 500 ms, the others from 250 to 650 ms.
    ParallelAnimation {
        running: !narrow.scene.isFinal
        SequentialAnimation {
            PauseAnimation {
                duration: 100
            }
            NumberAnimation {
                target: narrow
                property: "ownGrow"
                from: 0
                to: 1
                duration: 400
                easing.type: Easing.OutCubic
            }
        }
        SequentialAnimation {
            PauseAnimation {
                duration: 250
            }
            NumberAnimation {
                target: narrow
                property: "othersGrow"
                from: 0
                to: 1
                duration: 400
                easing.type: Easing.OutCubic
            }
        }
    }
}
