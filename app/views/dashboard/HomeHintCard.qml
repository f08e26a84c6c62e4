import QtQuick
import Tavoni.App

// A tip on the home screen: an accent icon, a small grey caption over a semibold title and a chevron, on a lightly
// tinted card that is one tap target.
Item {
    id: card

    // A glyph of the icon font.
    property string icon: AppIcons.hint
    property string caption
    property string title

    signal tapped

    implicitWidth: 320
    implicitHeight: 64

    Accessible.role: Accessible.Button
    Accessible.name: title

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: AppColors.withOpacity(AppColors.accent, hover.hovered ? 0.1 : 0.06)
    }

    Text {
        id: iconText
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        text: card.icon
        font.family: AppIcons.family
        font.pixelSize: 22
        color: AppColors.accent
    }

    Column {
        anchors.left: iconText.right
        anchors.leftMargin: 12
        anchors.right: chevron.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            objectName: "hintCaption"
            width: parent.width
            text: card.caption
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: AppTypography.caption.font
            color: AppColors.textSecondary
        }
        Text {
            objectName: "hintTitle"
            width: parent.width
            text: card.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: AppTypography.reweighted(AppTypography.bodyMedium, 600).font
            color: AppColors.textPrimary
        }
    }

    Text {
        id: chevron
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: AppIcons.chevronRight
        font.family: AppIcons.family
        font.pixelSize: 20
        color: AppColors.textSecondary
    }

    HoverHandler {
        id: hover
    }
    AppTapHandler {
        onTapped: card.tapped()
    }
}
