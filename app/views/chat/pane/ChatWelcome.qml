pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// Before the first question: the lecture's suggested questions above the invitation, or the invitation alone; in
// unified mode it says where questions will search. Leaves room at the bottom for the input bar floating over it.
Item {
    id: welcome

    required property StudyChatController controller
    property real gutter: 0
    property real bottomReserve: 0

    readonly property bool hasSuggestions: controller.suggestions.length > 0

    objectName: "chatWelcome"

    AppEmptyState {
        objectName: "chatWelcomeEmpty"
        width: welcome.width
        height: welcome.height - welcome.bottomReserve
        visible: !welcome.hasSuggestions
        icon: welcome.controller.unified ? AppIcons.unifiedChat : AppIcons.chats
        title: "무엇이든 물어보세요"
        message: welcome.controller.welcomeMessage
    }

    Flickable {
        objectName: "chatSuggestions"
        anchors.fill: parent
        visible: welcome.hasSuggestions
        clip: true
        contentWidth: width
        contentHeight: Math.max(height, suggestionColumn.height + intro.height + 40)
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: suggestionColumn
            x: welcome.gutter + 16
            y: 16
            width: welcome.width - 2 * welcome.gutter - 32
            spacing: 8

            Repeater {
                model: welcome.controller.suggestions

                ChatSuggestionRow {
                    required property string modelData
                    width: suggestionColumn.width
                    question: modelData
                    enabled: !welcome.controller.streaming
                    onChosen: question => welcome.controller.sendSuggestion(question)
                }
            }
        }

        // Centred in the height left below the suggestions, above the input bar.
        Column {
            id: intro
            x: welcome.gutter + 16
            width: suggestionColumn.width
            spacing: 4
            readonly property real startY: suggestionColumn.y + suggestionColumn.height + 20
            readonly property real room: welcome.height - welcome.bottomReserve - startY
            y: startY + Math.max(0, (room - height) / 2)

            Text {
                width: intro.width
                horizontalAlignment: Text.AlignHCenter
                text: "무엇이든 물어보세요"
                textFormat: Text.PlainText
                font: AppTypography.titleMedium.font
                color: AppColors.textPrimary
            }
            Text {
                objectName: "chatWelcomeIntro"
                width: intro.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: welcome.controller.welcomeMessage
                textFormat: Text.PlainText
                font: AppTypography.bodyMedium.font
                color: AppColors.textSecondary
            }
        }
    }
}
