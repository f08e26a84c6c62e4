import QtQuick
import Tavoni.App

// A red notice in the flow of a screen, with an optional action; it fades in the first time it is shown, not
// when it is made. With `centered` it becomes the full-area error block: a large icon, the message and a
// "다시 시도" button that calls `actionHandler` (disabled when there is none).
Item {
    id: banner

    property string message
    property string actionLabel
    // A function called by the action; the inline banner shows its button only with both a label and a handler.
    property var actionHandler: null
    // A glyph of the icon font.
    property string icon: AppIcons.alert
    property bool centered: false

    readonly property bool hasHandler: typeof actionHandler === "function"

    function runAction() {
        // The handler is a JavaScript function held in a var: QML of this Qt has no typed function property.
        const handler = actionHandler;
        if (typeof handler === "function")
            handler();
    }

    implicitWidth: centered ? block.implicitWidth + 64 : box.implicitWidth
    implicitHeight: centered ? block.implicitHeight + 64 : box.implicitHeight

    Rectangle {
        id: box
        objectName: "errorBanner"
        visible: !banner.centered
        width: parent.width
        implicitWidth: 16 + 20 + 12 + Math.max(messageText.implicitWidth, action.implicitWidth) + 16
        implicitHeight: Math.max(20, details.implicitHeight) + 32
        radius: 10
        color: AppColors.withOpacity(AppColors.danger, 0.08)
        border.width: 1
        border.color: AppColors.withOpacity(AppColors.danger, 0.2)

        NumberAnimation on opacity {
            property bool played: false

            running: box.visible && !played
            from: 0
            to: 1
            duration: 200
            onFinished: played = true
        }

        Text {
            id: boxIcon
            x: 16
            y: 16
            text: banner.icon
            font.family: AppIcons.family
            font.pixelSize: 20
            color: AppColors.danger
        }

        Column {
            id: details
            x: 16 + 20 + 12
            y: 16
            width: box.width - x - 16
            spacing: 8

            Text {
                id: messageText
                objectName: "errorBannerMessage"
                width: parent.width
                text: banner.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTypography.bodyMedium.font
                lineHeightMode: AppTypography.bodyMedium.lineHeightMode
                lineHeight: AppTypography.bodyMedium.qmlLineHeight
                color: AppColors.textPrimary
            }
            AppButton {
                id: action
                objectName: "errorBannerAction"
                visible: banner.actionLabel !== "" && banner.hasHandler
                variant: AppButtonVariant.Secondary
                text: banner.actionLabel
                onClicked: banner.runAction()
            }
        }
    }

    Column {
        id: block
        objectName: "centeredError"
        visible: banner.centered
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 64)

        Text {
            id: bigIcon
            anchors.horizontalCenter: parent.horizontalCenter
            text: banner.icon
            font.family: AppIcons.family
            font.pixelSize: 48
            color: AppColors.danger
            opacity: 0
            scale: 0.8
        }
        Item {
            width: 1
            height: 16
        }
        Text {
            id: centeredMessage
            objectName: "centeredErrorMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: banner.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTypography.bodyMedium.font
            lineHeightMode: AppTypography.bodyMedium.lineHeightMode
            lineHeight: AppTypography.bodyMedium.qmlLineHeight
            color: AppColors.textSecondary
            opacity: 0
        }
        Item {
            width: 1
            height: 24
        }
        AppButton {
            id: retry
            objectName: "centeredErrorRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            variant: AppButtonVariant.Secondary
            text: "다시 시도"
            enabled: banner.hasHandler
            onClicked: banner.runAction()
            opacity: 0
        }

        ParallelAnimation {
            property bool played: false

            running: block.visible && !played
            onFinished: played = true

            NumberAnimation {
                target: bigIcon
                properties: "opacity"
                to: 1
                duration: 200
            }
            NumberAnimation {
                target: bigIcon
                properties: "scale"
                to: 1
                duration: 200
            }
            SequentialAnimation {
                PauseAnimation {
                    duration: 100
                }
                NumberAnimation {
                    target: centeredMessage
                    property: "opacity"
                    to: 1
                    duration: 300
                }
            }
            SequentialAnimation {
                PauseAnimation {
                    duration: 200
                }
                NumberAnimation {
                    target: retry
                    property: "opacity"
                    to: 1
                    duration: 300
                }
            }
        }
    }
}
