import QtQuick
import Tavoni.App

// The table of contents' button the reading tab bars carry: it opens and closes the drawer. A bar takes it only
// while `present` (`tocTabOverlay: tocButton.present ? tocButton : null`); while the tree loads it keeps its room
// empty, so the bar does not shift when the tree arrives.
AppTabBarOverlay {
    id: overlay

    required property string lectureId
    // The bar's DetailShape: the phone pill bar asks for the phone shape unlabelled, the wide bar for wide-open.
    property int shape: DetailShape.Phone
    property bool labeled: true
    readonly property bool present: overlay.button.present
    readonly property TocButton button: TocButton {
        lectureId: overlay.lectureId
        shape: overlay.shape
        labeled: overlay.labeled
    }

    icon: AppIcons.toc
    key: "tocButton"
    label: overlay.button.label
    tooltip: overlay.button.tooltip
    active: overlay.button.open
    placeholder: overlay.button.placeholder
    onTapped: overlay.button.toggle()
}
