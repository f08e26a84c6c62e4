pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Tavoni.App

// The one-question survey a new member answers before the consents go out: it covers the whole window and only
// its buttons close it, each with its key. Opened through the screen's dialogs with the `choices` in order.
T.Popup {
    id: survey

    // Objects with `key` and `label`; the last one is "건너뛰기".
    property var choices: []

    signal finished(var value)

    property var closedWith: undefined
    function closeWith(value) {
        closedWith = value;
        close();
    }
    onClosed: finished(closedWith)

    objectName: "acquisitionSurvey"
    modal: true
    focus: true
    closePolicy: T.Popup.NoAutoClose
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0

    background: Rectangle {
        color: AppColors.background
    }

    // The popup's own content item holds the layout, so nothing with an id sits in a deferred property.
    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 96)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        MaxWidthBox {
            maxWidth: 440
            width: parent.width - 48
            x: 24
            y: Math.max(48, (parent.height - implicitHeight) / 2)

            Column {
                id: column
                spacing: 12

                Text {
                    objectName: "surveyTitle"
                    width: parent.width
                    text: "Tavoni을 처음 알게 된 곳은 어디인가요?"
                    wrapMode: Text.Wrap
                    font: AppTypography.title.font
                    color: AppColors.textPrimary
                }
                Item {
                    width: 1
                    height: 12
                }
                Repeater {
                    model: survey.choices

                    Item {
                        id: choiceSlot

                        required property var modelData
                        required property int index
                        readonly property bool last: index === survey.choices.length - 1

                        width: parent.width
                        height: button.implicitHeight + (last ? 16 : 0)

                        AppButton {
                            id: button
                            objectName: "survey_" + choiceSlot.modelData.key
                            y: choiceSlot.last ? 16 : 0
                            width: parent.width
                            fullWidth: true
                            text: choiceSlot.modelData.label
                            variant: choiceSlot.last ? AppButtonVariant.Ghost : AppButtonVariant.Outlined
                            onClicked: survey.closeWith(choiceSlot.modelData.key)
                        }
                    }
                }
            }
        }
    }
}
