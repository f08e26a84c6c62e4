pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tavoni.App

// The card in which the user asks for a new quiz set: the question count and the four type tiles, whose tap makes
// the set and closes the card; or, with `capNotice`, the notice that the lecture's questions are all made, with
// the two ways to practise them. An action the collection cannot offer shows its button disabled.
AppCard {
    id: menu

    required property string lectureId
    property bool capNotice: false
    property bool canRetryWrong: false
    property bool canShuffleAll: false

    signal closeRequested
    signal retryWrongRequested
    signal shuffleAllRequested

    objectName: "quizCreateMenu"
    implicitWidth: 360
    radius: 16
    contentInset: 20

    // Beneath the card's controls, over its whole surface: a press on the card's bare parts stays on the card.
    MouseArea {
        objectName: "quizCreateMenuBackstop"
        parent: menu
        anchors.fill: parent
        z: -1
        acceptedButtons: Qt.AllButtons
    }

    QuizCreateMenuModel {
        id: menuModel
        lectureId: menu.lectureId
        onCloseRequested: menu.closeRequested()
    }

    ColumnLayout {
        width: menu.width - 2 * menu.contentInset
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: "퀴즈 생성"
                textFormat: Text.PlainText
                font: AppTypography.title.font
                color: AppColors.textPrimary
            }
            AppIconButton {
                objectName: "quizCreateMenuClose"
                icon: "\ue5cd"
                tooltip: "닫기"
                onClicked: menu.closeRequested()
            }
        }

        // The cap notice.
        ColumnLayout {
            visible: menu.capNotice
            Layout.fillWidth: true
            spacing: 8
            Text {
                Layout.fillWidth: true
                text: "이 강의의 문제를 모두 만들었어요"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: AppTypography.bodyLarge.font.pixelSize
                font.bold: true
                color: AppColors.textPrimary
            }
            Text {
                Layout.fillWidth: true
                text: "강의 내용을 고르게 담았어요. 더 만들면 같은 내용이 되풀이돼서, 이제는 만든 문제로 복습하는 게 좋아요."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTypography.bodyMedium.font
                color: AppColors.textSecondary
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                spacing: 8
                AppButton {
                    objectName: "quizCapRetryWrong"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: "틀린 것 다시"
                    variant: AppButtonVariant.Secondary
                    enabled: menu.canRetryWrong
                    onClicked: menu.retryWrongRequested()
                }
                AppButton {
                    objectName: "quizCapShuffleAll"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: "전체 섞어 풀기"
                    enabled: menu.canShuffleAll
                    onClicked: menu.shuffleAllRequested()
                }
            }
        }

        // The creation controls.
        ColumnLayout {
            visible: !menu.capNotice
            Layout.fillWidth: true
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: "문항 수"
                    textFormat: Text.PlainText
                    font: AppTypography.bodyMedium.font
                    color: AppColors.textPrimary
                }
                Text {
                    objectName: "quizCreateCount"
                    text: menuModel.count + "문제"
                    textFormat: Text.PlainText
                    font.pixelSize: AppTypography.bodyMedium.font.pixelSize
                    font.bold: true
                    color: AppColors.textPrimary
                }
            }
            AppSlider {
                objectName: "quizCreateSlider"
                Layout.fillWidth: true
                from: menuModel.lowest
                to: menuModel.highest
                stepSize: 1
                value: menuModel.count
                valueText: String(menuModel.count)
                onMoved: menuModel.slide(value)
            }
            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: "10"
                    textFormat: Text.PlainText
                    font: AppTypography.caption.font
                    color: AppColors.textHint
                }
                Text {
                    text: "20"
                    textFormat: Text.PlainText
                    font: AppTypography.caption.font
                    color: AppColors.textHint
                }
            }
            Text {
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: "유형 — 누르면 바로 만들어져요"
                textFormat: Text.PlainText
                font: AppTypography.caption.font
                color: AppColors.textSecondary
            }
            GridLayout {
                Layout.fillWidth: true
                Layout.topMargin: 4
                columns: 2
                columnSpacing: 8
                rowSpacing: 8
                Repeater {
                    model: [
                        { label: "OX", type: "ox", glyph: "\ue86c" },
                        { label: "객관식", type: "multiple", glyph: "\ue241" },
                        { label: "QnA", type: "qna", glyph: "\ue8af" },
                        { label: "단답형", type: "short", glyph: "\ue262" }
                    ]
                    delegate: Rectangle {
                        id: tile
                        required property var modelData
                        objectName: "quizCreateTile_" + modelData.type
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        implicitHeight: 72
                        radius: 12
                        color: tileHover.hovered ? AppColors.inputFill : AppColors.surfaceMuted

                        signal clicked

                        onClicked: menuModel.create(modelData.type)

                        Column {
                            anchors.centerIn: parent
                            spacing: 4
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: tile.modelData.glyph
                                font.family: AppIcons.family
                                font.pixelSize: 22
                                color: AppColors.accent
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: tile.modelData.label
                                textFormat: Text.PlainText
                                font: AppTypography.label.font
                                color: AppColors.textPrimary
                            }
                        }
                        HoverHandler {
                            id: tileHover
                            cursorShape: Qt.PointingHandCursor
                        }
                        AppTapHandler {
                            onTapped: tile.clicked()
                        }
                    }
                }
            }
        }
    }
}
