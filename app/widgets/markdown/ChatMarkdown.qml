import QtQuick
import Tavoni.App

// One chat answer in its bubble: Markdown in the chat body role at the reading scale. Notices about material
// beyond the lecture are tidied before drawing; book pages named in the answer link to `pageLinks` when given.
// Links leave the app only through the Markdown model's link routing.
Item {
    id: chat

    // The answer as received, and whether it may still grow.
    property string text
    property bool growing: false
    property BookPageLinks pageLinks: null

    readonly property alias drawnText: display.text
    readonly property alias blocks: body.blocks

    implicitHeight: body.implicitHeight

    ChatAnswerDisplay {
        id: display
        answer: chat.text
        growing: chat.growing
    }

    AppMarkdown {
        id: body
        width: chat.width
        kind: "chat"
        text: display.text
        pageLinks: chat.pageLinks
        readingFactor: ReadingScaleStore.factor
        baseStyle: ReadingTypography.scaledStyle("chatBody", ReadingScaleStore.factor)
    }
}
