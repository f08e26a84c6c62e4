import QtQuick
import Tavoni.App

// The status pill of a lecture row: its label in the variant's colour on a faint fill of the same colour.
Rectangle {
    id: badge

    property string label
    property int variant: AppStatusBadgeVariant.Primary
    property real fontSize: 11

    readonly property color variantColor: {
        switch (variant) {
        case AppStatusBadgeVariant.Danger:
            return AppColors.danger;
        case AppStatusBadgeVariant.Neutral:
            return AppColors.textSecondary;
        case AppStatusBadgeVariant.Warning:
            return AppColors.warning;
        default:
            return AppColors.accent;
        }
    }

    implicitWidth: text.implicitWidth + 16
    implicitHeight: text.implicitHeight + 8
    radius: 8
    color: AppColors.withOpacity(variantColor, 0.12)

    Text {
        id: text
        objectName: "badgeLabel"
        anchors.centerIn: parent
        text: badge.label
        textFormat: Text.PlainText
        font.family: AppTypography.smallLabel.family
        font.pixelSize: badge.fontSize
        font.weight: 600
        color: badge.variantColor
    }
}
