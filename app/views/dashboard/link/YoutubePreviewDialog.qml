import QtQuick
import Qt5Compat.GraphicalEffects
import Tavoni.App

// The dialog "이 영상이 맞나요?": the server's preview of the linked video, a folder for the lecture, and the start.
// It only lays out; what shows and whether "정리 시작" may be pressed are the preview view's. It closes with
// { folderId } (empty for no folder), or with none when cancelled or dismissed.
AppDialog {
    id: dialog

    required property YoutubePreviewView preview
    // The chosen folder; empty for none.
    property string folderId

    title: "이 영상이 맞나요?"
    maxWidth: 440
    actions: [
        {
            "label": "취소",
            "variant": AppButtonVariant.Ghost,
            "enabled": true
        },
        {
            "label": "정리 시작",
            "variant": AppButtonVariant.Primary,
            "enabled": preview.canStart
        }
    ]
    onActionTriggered: index => {
        if (index === 0)
            closeWith(undefined);
        else if (preview.canStart)
            closeWith({
                "folderId": folderId
            });
    }

    bodyItems: Column {
        width: parent ? parent.width : 0
        spacing: 12

        // A grey box until the picture has loaded, and for good when there is none or it fails.
        Item {
            objectName: "youtubeThumbnail"
            width: parent.width
            height: Math.round(width * 9 / 16)

            Rectangle {
                id: thumbnailBox
                anchors.fill: parent
                radius: 10
                color: AppColors.surfaceMuted
            }
            Image {
                id: thumbnail
                objectName: "youtubeThumbnailImage"
                anchors.fill: parent
                source: dialog.preview.thumbnail
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                visible: false
            }
            OpacityMask {
                anchors.fill: parent
                source: thumbnail
                maskSource: thumbnailBox
                visible: thumbnail.status === Image.Ready
            }
        }

        Text {
            objectName: "youtubePreviewTitle"
            width: parent.width
            text: dialog.preview.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.family: AppTypography.title.font.family
            font.pixelSize: 18
            font.weight: Font.Bold
            color: AppColors.textPrimary
        }

        Text {
            objectName: "youtubePreviewDetails"
            width: parent.width
            text: dialog.preview.details
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: AppTypography.bodyMedium.font
            color: AppColors.textSecondary
        }

        Row {
            objectName: "youtubePreviewNotice"
            visible: dialog.preview.notice !== ""
            width: parent.width
            spacing: 6

            Text {
                id: noticeIcon
                anchors.verticalCenter: parent.verticalCenter
                text: "\ue88e"
                font.family: AppIcons.family
                font.pixelSize: 16
                color: AppColors.accent
            }
            Text {
                objectName: "youtubePreviewNoticeText"
                width: parent.width - noticeIcon.width - parent.spacing
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.preview.notice
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTypography.smallLabel.font
                color: AppColors.accent
            }
        }

        FolderChipPicker {
            objectName: "youtubePreviewFolders"
            visible: dialog.preview.showsFolders
            width: parent.width
            selectedFolderId: dialog.folderId
            onChosen: folderId => dialog.folderId = folderId
        }
    }
}
