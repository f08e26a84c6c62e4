import QtQuick
import Tavoni.App

// The app's tap on a control. It takes the press for itself, so whatever lies beneath the control (a card, a row,
// the text under an open sheet or menu) never hears the same click: a tap that only watched would let a handler
// beneath grab the press and fire too. A drag still scrolls the list or sheet around it, and a drag off cancels.
// The press also ends the syllable the input method is still composing, so the action reads the whole text: a click
// leaves the focus where it was, so nothing else would commit it.
// The keyboard reaches the control too: Tab gives it the focus while the tap is enabled, a ring shows, and Enter,
// Return and Space emit `tapped` once, so one action serves both.
TapHandler {
    id: tap

    // The corner radius of the focus ring, to follow the control's shape.
    property real focusRadius: 8
    readonly property AppFocusRing focusRing: AppFocusRing {
        parent: tap.parent
        active: tap.enabled
        tapHandler: tap
        radius: tap.focusRadius
    }

    gesturePolicy: TapHandler.ReleaseWithinBounds
    onPressedChanged: if (pressed)
        InputComposition.commit()
}
