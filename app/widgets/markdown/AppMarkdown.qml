pragma ComponentBehavior: Bound
import QtQuick
import Qt.labs.qmlmodels
import Tavoni.App

// A Markdown text drawn block by block as its kind asks. Set `text`, `kind` ("note", "book", "chat", "legal",
// "help") and `baseStyle`; books also pass their `pageLinks`.
Column {
    id: markdown

    property string text
    property string kind: "note"
    property textStyle baseStyle: ReadingTypography.resolve("body")
    // The reading scale the heading styles follow, as the base style does.
    property real readingFactor: 1
    property real bulletGap: 0
    property bool hideSubheadings: false
    property bool majorsAsSubheadings: false
    property BookPageLinks pageLinks: null
    property bool stripHeadingEmoji: false
    // Each block can be selected and copied on its own.
    property bool selectable: false

    readonly property alias blocks: blockModel

    Repeater {
        model: MarkdownBlockModel {
            id: blockModel
            text: markdown.text
            kind: markdown.kind
            bulletGap: markdown.bulletGap
            hideSubheadings: markdown.hideSubheadings
            majorsAsSubheadings: markdown.majorsAsSubheadings
            pageLinks: markdown.pageLinks
            stripHeadingEmoji: markdown.stripHeadingEmoji
        }

        delegate: DelegateChooser {
            role: "kind"

            DelegateChoice {
                roleValue: "code"
                MarkdownCodeBlock {
                    width: markdown.width
                    baseStyle: markdown.baseStyle
                    selectable: markdown.selectable
                }
            }
            DelegateChoice {
                roleValue: "table"
                MarkdownTable {
                    width: markdown.width
                    blocks: blockModel
                    baseStyle: markdown.baseStyle
                    selectable: markdown.selectable
                }
            }
            DelegateChoice {
                roleValue: "rule"
                Item {
                    width: markdown.width
                    implicitHeight: 17
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        height: 1
                        color: AppColors.border
                    }
                }
            }
            DelegateChoice {
                MarkdownTextBlock {
                    width: markdown.width
                    blocks: blockModel
                    baseStyle: markdown.baseStyle
                    readingFactor: markdown.readingFactor
                    selectable: markdown.selectable
                }
            }
        }
    }
}
