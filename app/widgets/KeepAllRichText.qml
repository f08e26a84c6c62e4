import QtQuick
import Tavoni.App

// Styled runs of text that wrap only between words, Korean ones included. Set `content` (runs from a model). Taps
// can be mapped back to the runs' own text with `sourceOffsetAt`; with `selectable`, what is copied carries none of
// the joiners.
KeepAllSelectionArea {
    id: area

    property inlineText content
    property bool selectable: false
    // False for runs that carry their joiners already.
    property alias joined: source.joined
    // The height of a line as a multiple of the font size; 0 keeps the font's own spacing.
    property alias lineHeight: source.lineHeight

    KeepAllRichTextSource {
        id: source
        content: area.content
    }

    plainText: source.plainText
    text: source.richText
    textFormat: TextEdit.RichText
    selectByMouse: selectable
    activeFocusOnPress: selectable

    // The offset in the runs' text of the character under `point` (in this item's coordinates); -1 off the text.
    function sourceOffsetAt(point) {
        if (length === 0)
            return -1
        let position = positionAt(point.x, point.y)
        // The nearest caret may sit after the character the point is on.
        if (position > 0 && positionToRectangle(position).x > point.x)
            position -= 1
        return source.toSource(position)
    }
}
