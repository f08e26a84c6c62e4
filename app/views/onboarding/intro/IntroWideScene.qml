pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// The scenes on a wide window, drawn on a fixed canvas scaled to fit. The three charts share one view, so each
// service's row slides to its new rank and its bar and number move to the new value; only the step to and from
// the closing scene fades the whole canvas.
Item {
    id: wide

    required property IntroMotionState intro

    readonly property real fit: Math.min(width / 720, height / 460)
    readonly property int slideDuration: AppMotion.reduced ? 0 : 600
    readonly property int textFade: AppMotion.reduced ? 0 : 300
    readonly property int canvasFade: AppMotion.reduced ? 0 : 350
    // The scene the canvas shows; it follows the intro half-way through each fade.
    property var shown: intro.sceneAt(intro.scene)
    property var words: intro.sceneAt(intro.scene)

    objectName: "introWideScene"
    // From here on the fades below decide when the canvas takes the next scene.
    Component.onCompleted: {
        shown = intro.sceneAt(intro.scene);
        words = shown;
    }

    Item {
        id: canvas
        width: 720
        height: 460
        anchors.centerIn: parent
        scale: wide.fit

        // The words on the left and the bars on the right, centred on the canvas.
        Item {
            id: morph
            objectName: "introMorphBody"
            visible: !wide.shown.isFinal
            anchors.fill: parent

            IntroSceneText {
                id: text
                x: (canvas.width - 280 - 24 - 400) / 2
                y: (canvas.height - height) / 2
                width: 280
                scene: wide.words
                headlineGap: 16
            }

            Item {
                x: text.x + 280 + 24
                y: (canvas.height - height) / 2
                width: 400
                height: 38 * rows.count

                Repeater {
                    id: rows
                    model: wide.intro.bars

                    Item {
                        id: slot
                        required property string label
                        required property int value
                        required property int rank
                        required property bool isOwn
                        required property real fill
                        // Rows first appear from nothing, then follow each chart.
                        property bool entered: false

                        width: 400
                        height: 38
                        y: 38 * rank
                        Component.onCompleted: entered = true

                        Behavior on y {
                            NumberAnimation {
                                duration: wide.slideDuration
                                easing.type: Easing.InOutCubic
                            }
                        }

                        IntroBarRow {
                            width: slot.width
                            anchors.verticalCenter: parent.verticalCenter
                            label: slot.label
                            isOwn: slot.isOwn
                            fill: slot.entered ? slot.fill : 0
                            shown: slot.entered ? slot.value : 0
                            unit: wide.words.unit
                            intro: wide.intro

                            Behavior on fill {
                                NumberAnimation {
                                    duration: wide.slideDuration
                                    easing.type: Easing.OutCubic
                                }
                            }
                            Behavior on shown {
                                NumberAnimation {
                                    duration: wide.slideDuration
                                    easing.type: Easing.OutCubic
                                }
                            }
                        }
                    }
                }
            }
        }

        IntroFinalBody {
            objectName: "introWideFinal"
            visible: wide.shown.isFinal
            x: 40
            width: canvas.width - 80
            height: canvas.height
            scene: wide.shown
            onStarted: wide.intro.finish()
            onReplayed: wide.intro.replay()
        }
    }

    // Old content out over the first 40 % of the fade, the new one in over the rest.
    SequentialAnimation {
        id: canvasSwap
        NumberAnimation {
            target: canvas
            property: "opacity"
            to: 0
            duration: wide.canvasFade * 0.4
            easing.type: Easing.InCubic
        }
        ScriptAction {
            script: wide.takeScene()
        }
        NumberAnimation {
            target: canvas
            property: "opacity"
            to: 1
            duration: wide.canvasFade * 0.6
            easing.type: Easing.OutCubic
        }
    }

    SequentialAnimation {
        id: textSwap
        NumberAnimation {
            target: text
            property: "opacity"
            to: 0
            duration: wide.textFade * 0.4
            easing.type: Easing.InCubic
        }
        ScriptAction {
            script: wide.takeWords()
        }
        NumberAnimation {
            target: text
            property: "opacity"
            to: 1
            duration: wide.textFade * 0.6
            easing.type: Easing.OutCubic
        }
    }

    function takeScene() {
        shown = intro.current;
        words = intro.current;
    }
    function takeWords() {
        words = intro.current;
    }
    function badgeOf(scene: var): string {
        return scene.badge;
    }
    function isFinalScene(scene: var): bool {
        return scene.isFinal;
    }

    Connections {
        target: wide.intro
        function onSceneChanged() {
            if (wide.intro.isFinal !== wide.isFinalScene(wide.shown)) {
                textSwap.stop();
                canvasSwap.restart();
            } else if (wide.badgeOf(wide.intro.current) !== wide.badgeOf(wide.words)) {
                wide.shown = wide.intro.current;
                textSwap.restart();
            }
        }
    }
}
