pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// A scene's headline: one unwrapped line per entry, each shrunk as a whole when wider than the space, emphasised
// pieces in the accent colour.
Column {
    id: headline

    // Lines of { text, emphasised } pieces.
    property var lines: []
    property real pointSize: 28

    Repeater {
        model: headline.lines

        Item {
            id: line
            required property var modelData
            readonly property real fit: pieces.implicitWidth > headline.width && pieces.implicitWidth > 0
                                        ? headline.width / pieces.implicitWidth : 1
            width: headline.width
            height: pieces.implicitHeight * fit

            Row {
                id: pieces
                objectName: "introHeadlineLine"
                scale: line.fit
                transformOrigin: Item.TopLeft

                Repeater {
                    model: line.modelData

                    Text {
                        required property var modelData
                        text: modelData.text
                        textFormat: Text.PlainText
                        font.family: AppTypography.title.font.family
                        font.pixelSize: headline.pointSize
                        font.weight: Font.ExtraBold
                        font.letterSpacing: -0.5
                        lineHeight: 1.32
                        color: modelData.emphasised ? AppColors.accent : AppColors.textPrimary
                    }
                }
            }
        }
    }
}
