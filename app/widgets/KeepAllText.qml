import QtQuick
import Tavoni.App

// A plain text that wraps only between words, Korean ones included. Set `plainText`, not `text`: the text shown
// carries invisible joiners between the syllables of each Korean word.
Text {
    property string plainText

    text: KeepAllBreaks.of(plainText)
    textFormat: Text.PlainText
    // A word wider than the line still breaks rather than run past the edge.
    wrapMode: Text.Wrap
}
