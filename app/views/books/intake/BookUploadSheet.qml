import QtQuick
import QtQuick.Layouts
import Tavoni.App

// The sheet "PDF 올리기": the picked file, the book's title, its folder and when the server expects it to be done.
// It only lays out; whether "올리기" may be pressed and what it hands back are the model's. It closes with
// { title, folderId } (empty folder for none), or with none when cancelled or dismissed.
AppBottomSheet {
    id: sheet

    // The sheet's BookUploadSheetModel.
    required property var model

    title: "PDF 올리기"
    isScrollControlled: true

    Connections {
        target: sheet.model
        function onSubmitted(title, folderId) {
            sheet.closeWith({
                "title": title,
                "folderId": folderId
            });
        }
    }

    bodyItems: Column {
        width: parent ? parent.width : 0
        spacing: 16

        Row {
            objectName: "bookUploadFile"
            width: parent.width
            spacing: 12

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: AppIcons.notes
                font.family: AppIcons.family
                font.pixelSize: 32
                color: AppColors.danger
            }
            Column {
                width: parent.width - 44
                spacing: 2

                Text {
                    objectName: "bookUploadFileName"
                    width: parent.width
                    text: sheet.model.fileName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: AppTypography.label.font
                    color: AppColors.textPrimary
                }
                Text {
                    objectName: "bookUploadFileDetail"
                    text: sheet.model.fileDetail
                    font: AppTypography.smallLabel.font
                    color: AppColors.textSecondary
                }
            }
        }

        AppTextField {
            id: titleField
            objectName: "bookUploadTitle"
            width: parent.width
            label: "제목"
            text: sheet.model.initialTitle
            input.maximumLength: 500
            onTextChanged: sheet.model.setTitle(text)
            onSubmitted: sheet.model.submit()
        }

        FolderChipPicker {
            objectName: "bookUploadFolders"
            width: parent.width
            selectedFolderId: sheet.model.folderId
            onChosen: folderId => sheet.model.chooseFolder(folderId)
        }

        Rectangle {
            objectName: "bookUploadEstimate"
            visible: sheet.model.estimateShown
            width: parent.width
            height: estimate.implicitHeight + 24
            radius: 10
            color: AppColors.surfaceMuted

            Column {
                id: estimate
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 2

                Text {
                    text: "끝나는 때"
                    font: AppTypography.smallLabel.font
                    color: AppColors.textSecondary
                }
                Text {
                    objectName: "bookUploadEstimateValue"
                    text: sheet.model.estimateText
                    font.family: AppTypography.label.font.family
                    font.pixelSize: AppTypography.label.font.pixelSize
                    font.weight: Font.Bold
                    color: AppColors.textPrimary
                }
                Text {
                    objectName: "bookUploadEstimateNote"
                    visible: text !== ""
                    text: sheet.model.estimateNote
                    font: AppTypography.smallLabel.font
                    color: AppColors.textSecondary
                }
            }
        }

        Text {
            width: parent.width
            wrapMode: Text.WordWrap
            text: "글을 읽어 장마다 정리해요. 정리가 끝나면 PDF 파일은 지우고 쪽 그림만 남겨요."
            font: AppTypography.smallLabel.font
            color: AppColors.textSecondary
        }

        RowLayout {
            width: parent.width
            spacing: 8

            AppButton {
                objectName: "bookUploadCancel"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "취소"
                variant: AppButtonVariant.Outlined
                onClicked: sheet.closeWith(undefined)
            }
            AppButton {
                objectName: "bookUploadSubmit"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "올리기"
                variant: AppButtonVariant.Primary
                enabled: sheet.model.canSubmit
                onClicked: sheet.model.submit()
            }
        }
    }
}
