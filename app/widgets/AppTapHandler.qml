import QtQuick
import Tavoni.App

// The app's tap on a control. It takes the press for itself, so whatever lies beneath the control (a card, a row,
// the text under an open sheet or menu) never hears the same click: a tap that only watched would let a handler
// beneath grab the press and fire too. A drag still scrolls the list or sheet around it, and a drag off cancels.
// The press also ends the syllable the input method is still composing, so the action reads the whole text: the
// kit's controls take no focus, so nothing else would commit it.
TapHandler {
    gesturePolicy: TapHandler.ReleaseWithinBounds
    onPressedChanged: if (pressed)
        InputComposition.commit()
}
