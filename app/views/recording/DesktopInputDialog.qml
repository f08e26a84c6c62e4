import QtQuick
import QtQuick.Templates as T
import Tavoni.App

// The dialog "녹음할 소리": what a recording captures, chosen from what the host offers. It only lays out; which
// parts show, what "선택" may do and what it answers are the choice's.
AppDialog {
    id: dialog

    required property DesktopInputChoice choice

    title: "녹음할 소리"
    actions: [
        {
            "label": "취소",
            "variant": AppButtonVariant.Ghost,
            "enabled": true
        },
        {
            "label": "선택",
            "variant": AppButtonVariant.Primary,
            "enabled": choice.canChoose
        }
    ]
    onActionTriggered: index => closeWith(index === 0 ? undefined : dialog.choice.answer())

    bodyItems: Column {
        width: parent ? parent.width : 0
        spacing: 12

        ListDropBanner {
            objectName: "inputDropBanner"
            width: parent.width
            sites: ["desktopMicrophones", "desktopApplications"]
        }

        InputDropDown {
            objectName: "kindSelector"
            entryName: "kindEntry"
            width: parent.width
            model: dialog.choice.kindEntries
            currentIndex: dialog.choice.kindIndex
            onActivated: index => dialog.choice.chooseKind(index)
        }

        InputDropDown {
            objectName: "applicationSelector"
            entryName: "applicationEntry"
            visible: dialog.choice.showsApplications
            width: parent.width
            hint: "녹음할 앱 선택"
            model: dialog.choice.applicationEntries
            currentIndex: dialog.choice.applicationIndex
            onActivated: index => dialog.choice.chooseApplication(index)
        }

        T.CheckBox {
            id: mixMicrophone
            objectName: "includeMicrophone"
            visible: dialog.choice.showsIncludeMicrophone
            width: parent.width
            checked: dialog.choice.includeMicrophone
            onToggled: dialog.choice.includeMicrophone = checked
            spacing: 10
            implicitHeight: 36
            padding: 0

            indicator: Rectangle {
                x: mixMicrophone.leftPadding
                y: (mixMicrophone.height - height) / 2
                width: 20
                height: 20
                radius: 5
                color: mixMicrophone.checked ? AppColors.accent : "transparent"
                border.width: mixMicrophone.checked ? 0 : 1.5
                border.color: mixMicrophone.visualFocus ? AppColors.accent : AppColors.border

                Text {
                    anchors.centerIn: parent
                    visible: mixMicrophone.checked
                    text: AppIcons.check
                    font.family: AppIcons.family
                    font.pixelSize: 16
                    color: AppColors.surface
                }
            }
            contentItem: Text {
                leftPadding: mixMicrophone.indicator.width + mixMicrophone.spacing
                verticalAlignment: Text.AlignVCenter
                text: "내 마이크 소리도 함께 녹음"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTypography.bodyMedium.font
                color: AppTypography.bodyMedium.color
            }
        }

        InputDropDown {
            objectName: "microphoneSelector"
            entryName: "microphoneEntry"
            visible: dialog.choice.showsMicrophones
            width: parent.width
            hint: "시스템 기본 마이크"
            model: dialog.choice.microphoneEntries
            currentIndex: dialog.choice.microphoneIndex
            onActivated: index => dialog.choice.chooseMicrophone(index)
        }

        Text {
            objectName: "inputNote"
            width: parent.width
            text: "입력은 녹음 시작 전에 선택할 수 있어요. 바꾸려면 현재 녹음을 먼저 마쳐주세요."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTypography.caption.font
            color: AppColors.textSecondary
        }

        Text {
            objectName: "systemSoundNote"
            visible: dialog.choice.showsSystemNote
            width: parent.width
            text: "알림음 등 컴퓨터에서 재생되는 다른 소리도 함께 담길 수 있어요."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTypography.caption.font
            color: AppColors.textSecondary
        }
    }
}
