import QtQuick
import Tavoni.App

// The words of a chart scene: its tag, headline, badge and, when it has one, the fine print under the badge.
Column {
    id: words

    // A scene as `IntroMotionState.sceneAt` gives it.
    required property var scene
    property real headlineGap: 12

    Text {
        objectName: "introTag"
        text: words.scene.tag
        textFormat: Text.PlainText
        font.family: AppTypography.smallLabel.font.family
        font.pixelSize: AppTypography.smallLabel.font.pixelSize
        font.weight: Font.Bold
        color: AppColors.accent
    }
    Item {
        width: 1
        height: 8
    }
    IntroHeadline {
        width: words.width
        lines: words.scene.headlineLines
    }
    Item {
        width: 1
        height: words.headlineGap
    }
    IntroBadge {
        text: words.scene.badge
    }
    Item {
        visible: words.scene.source !== ""
        width: 1
        height: 8
    }
    Text {
        objectName: "introSource"
        visible: words.scene.source !== ""
        width: words.width
        wrapMode: Text.Wrap
        text: words.scene.source
        textFormat: Text.PlainText
        font: AppTypography.caption.font
        color: AppColors.textHint
    }
}
