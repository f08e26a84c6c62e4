import QtQuick
import Tavoni.App

// The chat's input: in unified mode the scope button above, then the one-line field beside the send control. Enter
// and the control send only while sending is enabled; otherwise the text stays.
Column {
    id: bar

    required property StudyChatController controller

    // Written by the pane: a draft read back, or the field emptied after a send.
    function setText(text: string) {
        if (field.text !== text)
            field.text = text;
    }

    function focusField() {
        field.input.forceActiveFocus();
    }

    function submit() {
        if (bar.controller.sendEnabled)
            bar.controller.send();
    }

    objectName: "chatInputBar"
    topPadding: 8
    bottomPadding: 12
    leftPadding: 16
    rightPadding: 16
    spacing: 8

    Rectangle {
        objectName: "unifiedScopeButton"
        visible: bar.controller.unified
        width: Math.min(scopeLabel.implicitWidth + 40, bar.width - 32)
        height: 32
        radius: 16
        color: scopeHover.hovered ? AppColors.inputFill : AppColors.surface
        border.color: AppColors.border
        Accessible.role: Accessible.Button
        Accessible.name: "범위 선택, 지금 " + bar.controller.scopeText
        Accessible.onPressAction: bar.controller.pickScope()

        Text {
            id: scopeLabel
            objectName: "unifiedScopeLabel"
            anchors.verticalCenter: parent.verticalCenter
            x: 14
            width: parent.width - 40
            text: bar.controller.scopeText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: AppTypography.smallLabel.font
            color: AppColors.textPrimary
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            anchors.rightMargin: 10
            text: AppIcons.collapsed
            font.family: AppIcons.family
            font.pixelSize: 16
            color: AppColors.textSecondary
        }
        HoverHandler {
            id: scopeHover
            cursorShape: Qt.PointingHandCursor
        }
        AppTapHandler {
            focusRadius: 16
            onTapped: bar.controller.pickScope()
        }
    }

    Row {
        width: bar.width - 32
        spacing: 8

        AppTextField {
            id: field
            objectName: "chatInput"
            width: parent.width - 52
            hint: bar.controller.hint
            // What the field shows, so a first syllable still being composed already enables sending.
            onDisplayTextChanged: bar.controller.fieldEdited(field.displayText)
            onSubmitted: bar.submit()
        }

        Rectangle {
            objectName: "chatSend"
            anchors.verticalCenter: field.verticalCenter
            width: 44
            height: 44
            radius: 22
            // Disabled, the control is announced so.
            enabled: bar.controller.sendEnabled
            color: bar.controller.sendEnabled ? AppColors.accent : AppColors.border
            Accessible.role: Accessible.Button
            Accessible.name: "메시지 전송"
            Accessible.onPressAction: bar.submit()

            Text {
                anchors.centerIn: parent
                text: AppIcons.send
                font.family: AppIcons.family
                font.pixelSize: 20
                color: AppColors.surface
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
            // Its press commits the syllable still being composed before the send reads the text.
            AppTapHandler {
                focusRadius: 22
                onTapped: bar.submit()
            }
        }
    }
}
