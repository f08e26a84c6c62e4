import QtQuick
import Tavoni.App

// What a list shows when it is empty: a floating icon disc, a title, a message and an optional action. The
// block always scrolls, so pull gestures work even when it fits. Its entrance plays once, whatever the motion
// setting.
Flickable {
    id: emptyState

    // A glyph of the icon font.
    property string icon
    required property string title
    property string message
    property string actionLabel
    // A function called by the action; the button shows only with both a label and a handler.
    property var actionHandler: null

    function runAction() {
        // The handler is a JavaScript function held in a var: QML of this Qt has no typed function property.
        const handler = actionHandler;
        if (typeof handler === "function")
            handler();
    }
    // The disc floats up and down while shown.
    property bool animate: false

    contentWidth: width
    contentHeight: Math.max(height, column.implicitHeight + 96)
    boundsBehavior: Flickable.DragAndOvershootBounds

    Column {
        id: column
        width: emptyState.width - 96
        x: 48
        y: Math.max(48, (emptyState.contentHeight - implicitHeight) / 2)

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 88
            height: 88

            Rectangle {
                id: disc
                objectName: "emptyStateDisc"
                width: 88
                height: 88
                radius: 44
                color: AppColors.surfaceMuted

                Text {
                    anchors.centerIn: parent
                    text: emptyState.icon
                    font.family: AppIcons.family
                    font.pixelSize: 40
                    color: AppColors.textHint
                }

                SequentialAnimation on y {
                    running: emptyState.animate
                    loops: Animation.Infinite
                    NumberAnimation {
                        from: -5
                        to: 5
                        duration: 2000
                        easing.type: Easing.InOutQuad
                    }
                    NumberAnimation {
                        from: 5
                        to: -5
                        duration: 2000
                        easing.type: Easing.InOutQuad
                    }
                }
            }
        }

        Item {
            width: 1
            height: 24
        }

        Text {
            id: titleText
            objectName: "emptyStateTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: emptyState.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTypography.title.font
            color: AppColors.textSecondary
            opacity: 0
            transform: Translate {
                id: titleShift
                y: titleText.height * 0.2
            }
        }

        Item {
            width: 1
            height: 8
        }

        Text {
            id: messageText
            objectName: "emptyStateMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: emptyState.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTypography.bodyMedium.font
            lineHeightMode: AppTypography.bodyMedium.lineHeightMode
            lineHeight: AppTypography.bodyMedium.qmlLineHeight
            color: AppColors.textHint
            opacity: 0
        }

        Item {
            visible: action.visible
            width: 1
            height: 32
        }

        AppButton {
            id: action
            objectName: "emptyStateAction"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: emptyState.actionLabel !== "" && typeof emptyState.actionHandler === "function"
            text: emptyState.actionLabel
            onClicked: emptyState.runAction()
        }
    }

    // The entrance plays once, the first time the block is shown.
    ParallelAnimation {
        property bool played: false

        running: emptyState.visible && !played
        onFinished: played = true

        SequentialAnimation {
            PauseAnimation {
                duration: 200
            }
            ParallelAnimation {
                NumberAnimation {
                    target: titleText
                    property: "opacity"
                    to: 1
                    duration: 300
                }
                NumberAnimation {
                    target: titleShift
                    property: "y"
                    to: 0
                    duration: 300
                }
            }
        }
        SequentialAnimation {
            PauseAnimation {
                duration: 450
            }
            NumberAnimation {
                target: messageText
                property: "opacity"
                to: 1
                duration: 300
            }
        }
    }
}
