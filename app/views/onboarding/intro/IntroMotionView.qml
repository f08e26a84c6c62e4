pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Tavoni.App

// The first-launch intro over the whole window: timed comparison scenes, then a closing scene with "시작하기" and
// "다시 보기". "건너뛰기" ends it early. It tells `finished` once, when the user starts or skips.
Rectangle {
    id: view

    readonly property bool wide: intro.wideFor(width, height)
    // How far the current scene has played, 0 to 1; runs while the intro does.
    property real progress: 0

    signal finished

    objectName: "introMotionView"
    color: AppColors.surface

    // Blocks the screens below from the pointer and the wheel.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    IntroMotionState {
        id: intro
        objectName: "introMotionState"
        onCompleted: view.finished()
        onRunningChanged: view.followProgress()
        onSceneChanged: view.followProgress()
    }

    function followProgress() {
        progressRun.stop();
        progress = intro.progressFrom;
        if (intro.running && intro.remainingMs > 0) {
            progressRun.duration = intro.remainingMs;
            progressRun.restart();
        }
    }

    NumberAnimation {
        id: progressRun
        target: view
        property: "progress"
        to: 1
    }

    Item {
        id: content
        readonly property real maxWidth: view.wide ? 1120 : 440
        width: Math.min(view.width - 48, maxWidth)
        height: view.height - 48
        anchors.centerIn: parent

        Item {
            id: header
            width: content.width
            height: skip.implicitHeight

            Row {
                id: segments
                objectName: "introProgress"
                x: view.wide ? (header.width - width) / 2 : 0
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4

                Repeater {
                    model: intro.sceneCount

                    Rectangle {
                        id: segment
                        required property int index
                        readonly property real shown: index < intro.scene ? 1 : index === intro.scene ? view.progress : 0
                        objectName: "introProgressSegment"
                        width: 30
                        height: 3
                        radius: 1.5
                        color: AppColors.surfaceMuted

                        Rectangle {
                            width: segment.width * segment.shown
                            height: segment.height
                            radius: segment.radius
                            color: AppColors.accent
                        }
                    }
                }
            }

            AppButton {
                id: skip
                objectName: "introSkip"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "건너뛰기"
                variant: AppButtonVariant.Ghost
                textColor: AppColors.textSecondary
                // Hidden on the closing scene but keeps its room, so the header stays put.
                opacity: intro.isFinal ? 0 : 1
                enabled: !intro.isFinal
                onClicked: intro.finish()
            }
        }

        Item {
            id: area
            y: header.height + 24
            width: content.width
            height: content.height - y

            IntroWideScene {
                anchors.fill: parent
                visible: view.wide
                intro: intro
            }

            // Each scene slides in from the right as the last one leaves to the left.
            T.StackView {
                id: slides
                anchors.fill: parent
                visible: !view.wide
                clip: true

                readonly property int slide: AppMotion.reduced ? 0 : 350

                replaceEnter: Transition {
                    XAnimator {
                        from: slides.width
                        to: 0
                        duration: slides.slide
                        easing.type: Easing.OutCubic
                    }
                }
                replaceExit: Transition {
                    XAnimator {
                        from: 0
                        to: -slides.width
                        duration: slides.slide
                        easing.type: Easing.OutCubic
                    }
                }
            }
        }
    }

    Component {
        id: narrowScene
        IntroNarrowScene {}
    }

    Connections {
        target: intro
        function onSceneChanged() {
            slides.replace(null, narrowScene, { scene: intro.current, intro: intro });
        }
    }

    Component.onCompleted: {
        slides.push(narrowScene, { scene: intro.current, intro: intro });
        followProgress();
    }
}
