import QtQuick
import QtQuick.Layouts
import Tavoni.App

// One option of a question: white until the answer side opens, then green when it is the right one, red when it
// was chosen and is not; the chosen one lifts a little.
Rectangle {
    id: button

    required property quizOptionRow option
    readonly property color tone: option.look === QuizOptionLook.Right ? "#10B981"
        : option.look === QuizOptionLook.Wrong ? "#EF4444" : AppColors.textPrimary

    signal tapped

    objectName: "quizOption_" + option.index
    implicitHeight: Math.max(52, label.implicitHeight + 28)
    radius: 12
    color: option.look === QuizOptionLook.Plain ? AppColors.surface : Qt.rgba(tone.r, tone.g, tone.b, 0.12)
    border.width: option.look === QuizOptionLook.Plain ? 1 : 2
    border.color: option.look === QuizOptionLook.Plain ? AppColors.border : tone

    Behavior on color {
        enabled: !AppMotion.reduced
        ColorAnimation {
            duration: 200
        }
    }
    Behavior on border.color {
        enabled: !AppMotion.reduced
        ColorAnimation {
            duration: 200
        }
    }

    OutsideShadow {
        x: -margin
        y: -margin
        z: -1
        width: button.width + 2 * margin
        height: button.height + 2 * margin
        visible: button.option.chosen
        radius: button.radius
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 8
        Text {
            id: label
            Layout.fillWidth: true
            text: button.option.label
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: ReadingTypography.scaledStyle("optionLabel", ReadingScaleStore.factor).font.family
            font.pixelSize: ReadingTypography.scaledStyle("optionLabel", ReadingScaleStore.factor).font.pixelSize
            font.weight: button.option.look === QuizOptionLook.Plain ? Font.Normal : Font.Bold
            color: button.tone
            Behavior on color {
                enabled: !AppMotion.reduced
                ColorAnimation {
                    duration: 200
                }
            }
        }
        Text {
            objectName: "quizOptionMark"
            visible: button.option.look !== QuizOptionLook.Plain
            text: button.option.look === QuizOptionLook.Right ? AppIcons.success : AppIcons.clear
            font.family: AppIcons.family
            font.pixelSize: 20
            color: button.tone
        }
    }

    HoverHandler {
        enabled: button.option.tappable
        cursorShape: Qt.PointingHandCursor
    }
    AppTapHandler {
        enabled: button.option.tappable
        onTapped: button.tapped()
    }
}
