pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// One major of a grouped script: a card with the major's numbered title and its copy button, then each subsection's
// numbered heading and start time above the rows of its segments. Subsection blocks flash under the key
// "sub:<id>" and stand in `anchorRegistry` under that key; each row stands there under its segment number.
ReadingCard {
    id: card

    // The major with its subsections and their segments.
    property scriptMajor major
    // The segment being played and its word; -1 for none.
    property var currentSegmentId: -1
    property int currentWordIndex: -1
    // The segment numbers shown pressed and flashing after a tap.
    property var pressedIds: []
    property var flashingIds: []
    property ScrollAnchorRegistry anchorRegistry: null
    // Lights a subsection block after a jump lands on it.
    property SubtopicFlashState flash: null

    signal copyRequested
    signal segmentTapped(var segmentId, int wordIndex)

    CardTitleRow {
        width: parent.width
        title: ScriptRowLogic.majorTitle(card.major.majorIndex, card.major.title)
        trailing: [
            CopyIconButton {
                objectName: "copyMajor"
                onClicked: card.copyRequested()
            }
        ]
    }

    Repeater {
        model: ScriptSubsections {
            major: card.major
        }

        delegate: Item {
            id: block

            required property scriptSubsection subsection
            required property int index
            readonly property string key: ScriptRowLogic.subsectionKey(subsection.id)

            // The card's column, which is not its parent yet while the Repeater makes it.
            width: card.contentWidth
            implicitHeight: flashBox.y + flashBox.height

            SubtopicFlashBox {
                id: flashBox
                objectName: "subsectionBlock"
                y: block.index === 0 ? 8 : 24
                width: parent.width
                flashKey: block.key
                flash: card.flash
                outsetX: 8
                outsetY: 6
                ScrollAnchor.anchorId: block.key
                ScrollAnchor.registry: card.anchorRegistry

                Column {
                    width: parent.width

                    Item {
                        width: parent.width
                        implicitHeight: Math.max(heading.implicitHeight, startBox.implicitHeight)

                        ReadingText {
                            id: heading
                            objectName: "subsectionHeading"
                            anchors.left: parent.left
                            anchors.right: startBox.left
                            anchors.rightMargin: 8
                            role: "subheading"
                            plainText: ScriptRowLogic.subsectionTitle(card.major.majorIndex, block.index,
                                                                     block.subsection.title)
                        }
                        ReadingFirstLineTrailing {
                            id: startBox
                            anchors.right: parent.right
                            role: "subheading"
                            size: 18

                            Text {
                                objectName: "subsectionStart"
                                text: ScriptRowLogic.subsectionStart(block.subsection.start)
                                font.pixelSize: 12
                                color: AppColors.textSecondary
                            }
                        }
                    }

                    Repeater {
                        model: ScriptLines {
                            subsection: block.subsection
                        }

                        delegate: ScriptSegmentRow {
                            id: segmentRow

                            required property scriptLine line

                            objectName: "segmentRow"
                            width: block.width
                            start: segmentRow.line.start
                            segmentText: segmentRow.line.text
                            words: segmentRow.line.words
                            isCurrent: segmentRow.line.id === card.currentSegmentId
                            wordIndex: card.currentWordIndex
                            pressed: card.pressedIds.indexOf(segmentRow.line.id) >= 0
                            flashing: card.flashingIds.indexOf(segmentRow.line.id) >= 0
                            ScrollAnchor.anchorId: segmentRow.line.id
                            ScrollAnchor.registry: card.anchorRegistry
                            onTapped: wordIndex => card.segmentTapped(segmentRow.line.id, wordIndex)
                        }
                    }
                }
            }
        }
    }
}
