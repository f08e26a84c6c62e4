pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App
import Tavoni.Platform

// One row of the chat list: a question on the right, an answer on the left (its text, or the dots, the searching
// line or its status line while it has none), the status line and "다시 보내기" under an answer, and in unified
// chats the scope divider above a question and the sources below a finished answer. The follow-up questions are a
// row of their own.
Column {
    id: row

    required property chatBubble bubble
    required property int index
    required property StudyChatController controller
    property BookPageLinks pageLinks: null
    property Router router: null

    readonly property bool isQuestion: bubble.kind === ChatBubbleKind.Question
    readonly property bool isNext: bubble.kind === ChatBubbleKind.NextQuestions
    readonly property bool hasNoteLine: !isQuestion && !isNext && bubble.statusNote !== ""
                                        && bubble.kind !== ChatBubbleKind.Searching

    objectName: "chatRow_" + bubble.key
    spacing: 0

    ChatScopeDivider {
        visible: row.bubble.dividerText !== ""
        width: row.width
        text: row.bubble.dividerText
    }

    // The bubble, on the speaker's side.
    Item {
        visible: !row.isNext
        width: row.width
        height: visible ? bubbleBox.height : 0

        Rectangle {
            id: bubbleBox
            objectName: row.isQuestion ? "questionBubble" : "answerBubble"
            readonly property real maxWidth: row.isQuestion ? row.width * 0.8 : row.width
            x: row.isQuestion ? row.width - width : 0
            width: Math.min(maxWidth, content.implicitWidth + 28)
            height: content.implicitHeight + 20
            radius: 10
            color: row.isQuestion ? AppColors.accent : AppColors.surface
            border.width: row.isQuestion ? 0 : 1
            border.color: AppColors.border

            // The corner at the bottom on the speaker's side stays square.
            Rectangle {
                width: 10
                height: 10
                x: row.isQuestion ? parent.width - width : 0
                y: parent.height - height
                color: parent.color
                border.width: 0
            }
            Rectangle {
                visible: !row.isQuestion
                x: 0
                width: 1
                y: parent.height - 10
                height: 10
                color: AppColors.border
            }
            Rectangle {
                visible: !row.isQuestion
                x: 0
                y: parent.height - 1
                width: 10
                height: 1
                color: AppColors.border
            }

            // One of these is made, by what the row holds; an answer's text is made only for answers.
            Column {
                id: content
                x: 14
                y: 10
                readonly property real textWidth: bubbleBox.maxWidth - 28

                Repeater {
                    model: row.isQuestion ? 1 : 0
                    ReadingText {
                        objectName: "questionText"
                        width: Math.min(implicitWidth, content.textWidth)
                        role: "chatBody"
                        plainText: row.bubble.text
                        color: AppColors.surface
                        wrapMode: Text.Wrap
                    }
                }
                Repeater {
                    model: row.bubble.kind === ChatBubbleKind.Answer ? 1 : 0
                    ChatMarkdown {
                        objectName: "answerText"
                        width: content.textWidth
                        implicitWidth: content.textWidth
                        text: row.bubble.text
                        growing: row.bubble.growing
                        pageLinks: row.pageLinks
                    }
                }
                Repeater {
                    model: row.bubble.kind === ChatBubbleKind.Typing ? 1 : 0
                    TypingIndicator {}
                }
                Repeater {
                    model: row.bubble.kind === ChatBubbleKind.Searching ? 1 : 0
                    Row {
                        spacing: 8
                        TypingIndicator {
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            objectName: "searchingNotes"
                            text: "노트에서 찾는 중"
                            textFormat: Text.PlainText
                            font: AppTypography.smallLabel.font
                            color: AppColors.textSecondary
                        }
                    }
                }
                Repeater {
                    model: row.bubble.kind === ChatBubbleKind.Note ? 1 : 0
                    ChatStatusLine {
                        width: Math.min(implicitWidth, content.textWidth)
                        note: row.bubble.statusNote
                        resendClientId: row.bubble.resendClientId
                        canResend: row.bubble.canResend
                        onResend: clientId => row.controller.resend(clientId)
                    }
                }
            }
        }
    }

    ChatStatusLine {
        visible: row.hasNoteLine && row.bubble.kind === ChatBubbleKind.Answer
        topPadding: 4
        width: row.width
        note: row.bubble.statusNote
        resendClientId: row.bubble.resendClientId
        canResend: row.bubble.canResend
        onResend: clientId => row.controller.resend(clientId)
    }

    Repeater {
        model: row.bubble.showsFooter ? 1 : 0
        UnifiedAnswerFooter {
            width: row.width
            answer: row.bubble.sources
            canAskAgain: row.bubble.canAskAgain
            router: row.router
            onAskAgainRequested: row.controller.askAgain(row.bubble.askAgainQuestion)
        }
    }

    Column {
        objectName: "chatNextQuestions"
        visible: row.isNext
        width: row.width
        spacing: 8

        Repeater {
            model: row.isNext ? row.bubble.nextQuestions : []

            ChatSuggestionRow {
                required property string modelData
                width: row.width
                question: modelData
                enabled: row.bubble.nextEnabled
                onChosen: question => row.controller.sendSuggestion(question)
            }
        }
    }

    // The gap below: narrow when a status line follows the bubble.
    Item {
        width: 1
        height: row.hasNoteLine && row.bubble.kind === ChatBubbleKind.Answer ? 12 : 16
    }
}
