import QtQuick
import QtQuick.Layouts
import Tavoni.App

// One row under "문제 출처": the self-check questions, a ready set, or a set still being generated, which does not
// react to taps.
AppCard {
    id: card

    required property quizSourceRow source
    readonly property bool generating: source.kind === QuizSourceKind.Generating

    signal opened(string key)

    objectName: "quizSource_" + source.key
    tappable: !generating
    implicitHeight: row.implicitHeight + 2 * contentInset
    onTapped: card.opened(card.source.key)

    RowLayout {
        id: row
        width: card.width - 2 * card.contentInset
        spacing: 12

        Rectangle {
            visible: card.source.kind === QuizSourceKind.SelfCheck
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            radius: 14
            color: AppColors.accent
            Text {
                anchors.centerIn: parent
                text: AppIcons.check
                font.family: AppIcons.family
                font.pixelSize: 16
                color: AppColors.surface
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: card.source.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: AppTypography.cardTitle.font
                color: AppColors.textPrimary
            }
            Text {
                visible: !card.generating
                Layout.fillWidth: true
                text: card.source.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: AppTypography.caption.font
                color: AppColors.textSecondary
            }
            Row {
                visible: card.generating
                spacing: 6
                AppSpinner {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 12
                    height: 12
                }
                Text {
                    text: "생성 중"
                    textFormat: Text.PlainText
                    font: AppTypography.caption.font
                    color: AppColors.accent
                }
            }
        }
        Text {
            objectName: "quizSourceProgress"
            text: card.source.progress
            textFormat: Text.PlainText
            font: AppTypography.label.font
            color: AppColors.textSecondary
        }
    }
}
