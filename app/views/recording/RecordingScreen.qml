pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Tavoni.App
import Tavoni.Platform

// The screen on which a lecture is recorded. The flow holds the session; this view lays out what it says: the
// input, the elapsed time from the host, the level bars and the controls of the current state.
Rectangle {
    id: screen
    objectName: "recordingScreen"
    // Sized by binding, not anchors: the router's page stack animates its pages and refuses anchored ones.
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    color: AppTheme.screenBackground

    required property RoutePage route

    RecordingController {
        id: flow
        objectName: "recordingController"
        route: screen.route
    }

    // Only an idle screen (or one already leaving) goes back at once; otherwise the flow decides.
    Binding {
        target: screen.route
        property: "blocksPop"
        value: !flow.mayPopDirectly
    }
    Connections {
        target: screen.route
        function onPopBlocked() {
            flow.requestBack();
        }
    }

    // The app's window opens 600 high: there the screen draws tighter, so the controls stand inside it.
    QtObject {
        id: sizes
        readonly property bool compact: screen.height < 720
        readonly property real edge: compact ? 12 : 24
        readonly property real gap: compact ? 8 : 16
        readonly property real wideGap: compact ? 16 : 32
        readonly property real micLive: compact ? 92 : 116
        readonly property real micIdle: compact ? 84 : 104
        readonly property real micRadius: compact ? 26 : 32
        readonly property int micGlyph: compact ? 40 : 48
        readonly property int clock: compact ? 40 : 48
        readonly property real waveform: compact ? 64 : 96
    }

    // Glyphs of the icon font.
    QtObject {
        id: glyphs
        readonly property string back: "\ue5c4"
        readonly property string mic: "\ue029"
        readonly property string pause: "\ue034"
        readonly property string play: "\ue037"
        readonly property string stop: "\ue047"
        readonly property string record: "\ue061"
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, content.implicitHeight + 2 * content.y)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: content
            width: Math.min(600, scroller.width - 48)
            x: (scroller.width - width) / 2
            y: sizes.edge
            spacing: 0

            Row {
                width: parent.width
                height: 48
                spacing: 8

                Rectangle {
                    id: backButton
                    objectName: "backButton"
                    width: 40
                    height: 40
                    radius: 20
                    anchors.verticalCenter: parent.verticalCenter
                    color: backArea.containsMouse ? AppColors.inputFill : "transparent"
                    Accessible.role: Accessible.Button
                    Accessible.name: "뒤로가기"

                    Text {
                        anchors.centerIn: parent
                        text: glyphs.back
                        font.family: AppIcons.family
                        font.pixelSize: 24
                        color: AppColors.textPrimary
                    }
                    MouseArea {
                        id: backArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: flow.requestBack()
                    }
                    AppToolTip {
                        visible: backArea.containsMouse
                        text: "뒤로가기"
                    }
                }
                Text {
                    objectName: "recordingTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "강의 녹음"
                    textFormat: Text.PlainText
                    font: AppTypography.title.font
                    color: AppColors.textPrimary
                }
            }

            Item { width: 1; height: sizes.gap }

            AppButton {
                objectName: "inputButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: flow.inputText
                variant: AppButtonVariant.Ghost
                enabled: flow.canChooseInput
                onClicked: flow.selectInput()
            }

            Text {
                objectName: "inputWarning"
                visible: flow.progress.inputWarning !== ""
                width: parent.width
                topPadding: 8
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: flow.progress.inputWarning
                textFormat: Text.PlainText
                font: AppTypography.caption.font
                color: AppColors.warning
            }

            Item { width: 1; height: sizes.wideGap }

            // The mic indicator: larger and glowing while the host records.
            Item {
                id: micIndicator
                objectName: "micIndicator"
                readonly property bool live: flow.progress.state === RecordingProgress.Recording
                anchors.horizontalCenter: parent.horizontalCenter
                width: sizes.micLive
                height: sizes.micLive

                RectangularGlow {
                    anchors.fill: micFrame
                    visible: micIndicator.live
                    glowRadius: 24
                    spread: 0.1
                    cornerRadius: micFrame.radius + glowRadius
                    color: AppColors.withOpacity(AppColors.accent, 0.35)
                }
                Rectangle {
                    id: micFrame
                    objectName: "micFrame"
                    anchors.centerIn: parent
                    width: micIndicator.live ? sizes.micLive : sizes.micIdle
                    height: width
                    radius: sizes.micRadius
                    color: micIndicator.live ? AppColors.accent : AppColors.surface
                    border.width: micIndicator.live ? 0 : 1
                    border.color: AppColors.border
                    opacity: micIndicator.live ? 1 : 0.7

                    Behavior on width {
                        NumberAnimation { duration: AppMotion.reduced ? 0 : 300; easing.type: Easing.OutCubic }
                    }

                    Text {
                        anchors.centerIn: parent
                        text: glyphs.mic
                        font.family: AppIcons.family
                        font.pixelSize: sizes.micGlyph
                        color: micIndicator.live ? AppColors.surface : AppColors.accent
                    }
                }
            }

            Item { width: 1; height: sizes.wideGap * 0.75 }

            Text {
                objectName: "elapsedText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: flow.progress.elapsedText
                textFormat: Text.PlainText
                font.family: AppTheme.fontFamily
                font.pixelSize: sizes.clock
                font.weight: Font.Bold
                color: AppColors.textPrimary
            }
            Text {
                objectName: "limitText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: flow.progress.limitText
                textFormat: Text.PlainText
                font: AppTypography.bodyMedium.font
                color: AppColors.textHint
            }

            Item { width: 1; height: sizes.gap }

            AppFadeSwitcher {
                objectName: "statusLine"
                width: parent.width
                height: 40
                key: flow.progress.statusText
                content: Component {
                    Text {
                        objectName: "statusText"
                        width: parent ? parent.width : 0
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: flow.progress.statusText
                        textFormat: Text.PlainText
                        font: AppTypography.bodyMedium.font
                        color: AppColors.textSecondary
                    }
                }
            }

            Item { width: 1; height: sizes.gap }

            Row {
                objectName: "waveform"
                anchors.horizontalCenter: parent.horizontalCenter
                height: sizes.waveform

                Repeater {
                    model: flow.meter.bars
                    delegate: Item {
                        id: slot
                        required property real modelData
                        width: 8
                        height: sizes.waveform

                        Rectangle {
                            objectName: "waveformBar"
                            anchors.centerIn: parent
                            width: 4
                            height: Math.max(4, slot.modelData * sizes.waveform)
                            radius: 2
                            color: AppColors.accent
                            opacity: flow.meter.barOpacity

                            Behavior on height {
                                NumberAnimation { duration: AppMotion.reduced ? 0 : 100 }
                            }
                        }
                    }
                }
            }

            Item { width: 1; height: sizes.wideGap }

            AppFadeSwitcher {
                objectName: "controls"
                width: parent.width
                height: 72
                key: flow.progress.state
                content: Component {
                    Item {
                        width: parent ? parent.width : 0
                        height: 72

                        AppButton {
                            objectName: "startButton"
                            visible: flow.progress.state === RecordingProgress.Idle
                            anchors.centerIn: parent
                            width: 240
                            text: flow.busy ? "시작 중" : "녹음 시작"
                            leadingIcon: glyphs.record
                            variant: AppButtonVariant.Primary
                            loading: flow.busy
                            enabled: !flow.busy
                            onClicked: flow.start()
                        }

                        Row {
                            visible: flow.progress.state === RecordingProgress.Recording
                                || flow.progress.state === RecordingProgress.Paused
                            anchors.centerIn: parent
                            spacing: 32

                            RoundRecordButton {
                                objectName: "pauseButton"
                                visible: flow.progress.state === RecordingProgress.Recording
                                label: "녹음 일시정지"
                                glyph: glyphs.pause
                                outlined: true
                                onClicked: flow.pause()
                            }
                            RoundRecordButton {
                                objectName: "resumeButton"
                                visible: flow.progress.state === RecordingProgress.Paused
                                label: "녹음 재개"
                                glyph: glyphs.play
                                fill: AppColors.accent
                                iconColor: AppColors.surface
                                onClicked: flow.resume()
                            }
                            RoundRecordButton {
                                objectName: "completeButton"
                                label: "녹음 완료"
                                glyph: glyphs.stop
                                fill: AppColors.danger
                                iconColor: AppColors.surface
                                onClicked: flow.completeAndSave()
                            }
                        }

                        AppButton {
                            objectName: "finalizingButton"
                            visible: flow.progress.state === RecordingProgress.Finalizing
                            anchors.centerIn: parent
                            width: 240
                            text: "마무리 중"
                            variant: AppButtonVariant.Primary
                            loading: true
                            enabled: false
                        }

                        AppButton {
                            objectName: "saveButton"
                            visible: flow.progress.state === RecordingProgress.Finished && !flow.progress.captureFailed
                            anchors.centerIn: parent
                            width: 240
                            text: "녹음 저장"
                            variant: AppButtonVariant.Primary
                            onClicked: flow.completeAndSave()
                        }
                        AppButton {
                            objectName: "toLectureListButton"
                            visible: flow.progress.state === RecordingProgress.Finished && flow.progress.captureFailed
                            anchors.centerIn: parent
                            width: 240
                            text: "강의 목록으로"
                            variant: AppButtonVariant.Primary
                            onClicked: flow.goToDashboard()
                        }
                    }
                }
            }
        }
    }
}
