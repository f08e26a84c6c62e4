pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App
import Tavoni.Platform

// Under a finished unified answer: how many places it drew on, those places grouped by lecture, the lectures left
// out because they are not ready, and the offer to ask again in another scope. With nothing to say it is a gap.
Column {
    id: footer

    property unifiedAnswerSources answer
    // Given when a question precedes the answer.
    property bool canAskAgain: false
    property Router router: null

    signal askAgainRequested()

    readonly property alias model: footerModel

    topPadding: footerModel.hasText ? 8 : 0
    bottomPadding: footerModel.hasText ? 8 : 16
    spacing: 6

    UnifiedAnswerFooterModel {
        id: footerModel
        answer: footer.answer
        canAskAgain: footer.canAskAgain
        router: footer.router
    }

    Text {
        objectName: "footerHeadline"
        visible: footerModel.headline !== ""
        width: footer.width
        text: footerModel.headline
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: AppTypography.caption.font
        color: AppColors.textSecondary
    }

    Repeater {
        model: footerModel

        Item {
            id: row

            required property int index
            required property int kind
            required property string text
            required property string trailing
            required property bool gone
            required property bool located

            readonly property bool isGroup: kind === UnifiedAnswerFooterModel.Group

            objectName: isGroup ? "footerGroup" : "footerSource"
            width: footer.width
            Accessible.role: isGroup ? Accessible.StaticText : Accessible.Link
            Accessible.name: text
            Accessible.onPressAction: if (!row.isGroup && !row.gone)
                footerModel.openSource(row.index)
            implicitHeight: Math.max(place.implicitHeight, trailingText.implicitHeight) + (isGroup ? 4 : 2)

            Text {
                id: bullet
                visible: !row.isGroup
                width: row.isGroup ? 0 : implicitWidth + 6
                text: "•"
                font: AppTypography.caption.font
                color: place.color
            }
            Text {
                id: place
                objectName: "footerRowText"
                anchors.left: bullet.right
                anchors.right: trailingText.left
                anchors.rightMargin: trailingText.text === "" ? 0 : 8
                topPadding: row.isGroup ? 4 : 0
                text: row.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.family: AppTypography.caption.font.family
                font.pixelSize: AppTypography.caption.font.pixelSize
                font.weight: row.isGroup ? Font.Bold : AppTypography.caption.font.weight
                color: row.isGroup ? (row.gone ? AppColors.textSecondary : AppColors.textPrimary)
                       : row.gone ? AppColors.textHint : row.located ? AppColors.textPrimary : AppColors.textSecondary
            }
            Text {
                id: trailingText
                objectName: "footerRowTrailing"
                anchors.right: parent.right
                y: place.topPadding
                text: row.trailing
                textFormat: Text.PlainText
                font: AppTypography.caption.font
                color: row.gone ? AppColors.textHint : AppColors.textSecondary
            }
            AppTapHandler {
                enabled: !row.isGroup && !row.gone
                onTapped: footerModel.openSource(row.index)
            }
        }
    }

    Row {
        visible: footerModel.missingText !== ""
        width: footer.width
        spacing: 6

        Text {
            id: missingIcon
            text: AppIcons.hint
            font.family: AppIcons.family
            font.pixelSize: 14
            color: AppColors.textSecondary
        }
        Text {
            objectName: "footerMissing"
            width: parent.width - missingIcon.width - parent.spacing
            text: footerModel.missingText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            font: AppTypography.caption.font
            color: AppColors.textSecondary
        }
    }

    Text {
        objectName: "footerAskAgain"
        visible: footer.canAskAgain
        text: "다른 범위로 다시 묻기"
        textFormat: Text.PlainText
        font.family: AppTypography.caption.font.family
        font.pixelSize: AppTypography.caption.font.pixelSize
        font.weight: Font.DemiBold
        color: AppColors.accent
        Accessible.role: Accessible.Link
        Accessible.name: text
        Accessible.onPressAction: footer.askAgainRequested()

        // On an item of its own: a text refuses the presses off its links, and the tap would lose its press.
        Item {
            anchors.fill: parent
            AppTapHandler {
                onTapped: footer.askAgainRequested()
            }
        }
    }
}
