import QtQuick
import Tavoni.App

// A plain text that wraps only between words, Korean ones included. Set `plainText`, not `text`: the text shown
// carries invisible joiners between the syllables of each Korean word.
Text {
    property string plainText

    // A text that never wraps gains nothing from joiners; screen readers get the text without them.
    text: wrapMode === Text.NoWrap || maximumLineCount === 1 ? plainText : KeepAllBreaks.of(plainText)
    textFormat: Text.PlainText
    Accessible.name: plainText
    // A word wider than the line still breaks rather than run past the edge.
    wrapMode: Text.Wrap
}
