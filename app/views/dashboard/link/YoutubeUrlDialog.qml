import QtQuick
import QtQuick.Templates as T
import Tavoni.App

// The dialog "유튜브 링크 정리": the link of the video to make a lecture from, typed or pasted. It only lays out;
// what the field holds, when the error line shows and what "다음" may do are the controller's. A tap beside the
// dialog closes it with no link: on the desktop no on-screen keyboard covers the screen, which such a tap would
// only have put away.
AppDialog {
    id: dialog

    required property UrlDialogController controller

    title: "유튜브 링크 정리"
    titleIcon: "\uf06a"
    titleIconColor: "#F87171"
    actions: [
        {
            "label": "취소",
            "variant": AppButtonVariant.Ghost,
            "enabled": true
        },
        {
            "label": "다음",
            "variant": AppButtonVariant.Primary,
            "enabled": controller.canSubmit
        }
    ]
    onActionTriggered: index => index === 0 ? closeWith(undefined) : controller.submit()
    onOpened: {
        field.forceActiveFocus();
        controller.autofill();
    }
    onAboutToHide: controller.close()

    bodyItems: Column {
        width: parent ? parent.width : 0
        spacing: 12

        Connections {
            target: dialog.controller
            function onTextReplaced(text) {
                if (field.text !== text)
                    field.text = text;
                field.cursorPosition = text.length;
            }
            function onLinkChosen(link) {
                dialog.closeWith(link);
            }
        }

        Text {
            width: parent.width
            text: "정리할 유튜브 영상의 링크를 입력해주세요."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTypography.bodyMedium.font
            color: AppColors.textSecondary
        }

        Row {
            width: parent.width
            spacing: 8

            T.TextField {
                id: field
                objectName: "youtubeLinkField"
                width: parent.width - paste.width - parent.spacing
                anchors.verticalCenter: parent.verticalCenter
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                // What the field shows, so a last character still being composed already counts for "다음", whose press
                // commits it. A text the controller put here is its own already: handing it back would mark it typed.
                onDisplayTextChanged: if (displayText !== dialog.controller.text)
                    dialog.controller.edit(displayText)
                onAccepted: dialog.controller.submit()
                font: AppTypography.bodyMedium.font
                color: AppTypography.bodyMedium.color
                selectionColor: AppColors.withOpacity(AppColors.accent, 0.3)
                selectedTextColor: color
                leftPadding: 16
                rightPadding: 16
                topPadding: 12
                bottomPadding: 12
                implicitWidth: 200
                implicitHeight: contentHeight + topPadding + bottomPadding
                verticalAlignment: TextInput.AlignVCenter

                Text {
                    x: field.leftPadding
                    y: field.topPadding
                    width: field.width - field.leftPadding - field.rightPadding
                    height: field.height - field.topPadding - field.bottomPadding
                    verticalAlignment: Text.AlignVCenter
                    visible: field.length === 0 && field.preeditText === ""
                    text: "https://www.youtube.com/watch?v=..."
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: AppTypography.bodyMedium.font
                    color: AppColors.textHint
                }

                background: Rectangle {
                    radius: 10
                    color: AppColors.inputFill
                    border.width: field.activeFocus ? 1.5 : 1
                    border.color: field.activeFocus ? AppColors.accent : AppColors.softBorder
                }
            }

            AppIconButton {
                id: paste
                objectName: "youtubeLinkPaste"
                anchors.verticalCenter: parent.verticalCenter
                icon: "\ue14f"
                tooltip: "붙여넣기"
                minimumSize: 40
                onClicked: dialog.controller.paste()
            }
        }

        Text {
            objectName: "youtubeLinkError"
            visible: dialog.controller.showsError
            width: parent.width
            text: "유튜브 링크 형식이 아니에요."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTypography.smallLabel.font
            color: AppColors.danger
        }
    }
}
