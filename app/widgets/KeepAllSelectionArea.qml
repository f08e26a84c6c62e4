import QtQuick
import Tavoni.App

// One block of reading text the user can select and copy. Set `plainText`; it is shown with Korean words kept
// whole, and what is copied (Ctrl+C or the primary selection) carries none of the joiners that do that.
TextEdit {
    id: area

    property string plainText

    text: KeepAllBreaks.of(plainText)
    textFormat: TextEdit.PlainText
    wrapMode: TextEdit.Wrap
    readOnly: true
    selectByMouse: true
    Accessible.name: plainText

    function copySelection() {
        if (selectedText.length > 0)
            KeepAllClipboard.copy(selectedText)
    }

    onSelectedTextChanged: KeepAllClipboard.select(selectedText)
    // Made now, the clipboard keeper also strips what the view puts on the primary selection by itself.
    Component.onCompleted: KeepAllClipboard.select("")

    // The view's own copy would carry the joiners.
    Keys.onPressed: event => {
        if (event.matches(StandardKey.Copy)) {
            area.copySelection()
            event.accepted = true
        }
    }
}
