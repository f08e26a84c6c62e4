import QtQuick

// The app's tap on a control. It takes the press for itself, so whatever lies beneath the control (a card, a row,
// the text under an open sheet or menu) never hears the same click: a tap that only watched would let a handler
// beneath grab the press and fire too. A drag still scrolls the list or sheet around it, and a drag off cancels.
TapHandler {
    gesturePolicy: TapHandler.ReleaseWithinBounds
}
