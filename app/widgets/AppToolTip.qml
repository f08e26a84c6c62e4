import QtQuick
import QtQuick.Templates as T
import Tavoni.App

// A short hint shown over its parent after the pointer rests on it.
T.ToolTip {
    id: tip

    delay: 500
    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - 4
    padding: 6
    leftPadding: 8
    rightPadding: 8
    // A press anywhere, its own control included, puts the hint away: the control's action (a menu, a drawer) opens
    // where the pointer still rests, and the hint would cover it. Its owner's hover binding brings it back once the
    // pointer leaves and comes back.
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside | T.Popup.CloseOnReleaseOutside
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding

    contentItem: Text {
        objectName: "tipText"
        text: tip.text
        textFormat: Text.PlainText
        font: AppTypography.caption.font
        color: AppColors.surface
    }

    background: Rectangle {
        radius: 4
        color: AppColors.withOpacity(AppColors.snackBar, 0.9)
    }
}
