import QtQml

// A button at the trailing end of an AppTabBar: an icon alone, or an icon with a label.
QtObject {
    // A glyph of the icon font.
    required property string icon
    // Names the labelled button (its objectName), so it is found again across rebuilds.
    property string key
    // With a label the button shows icon and text.
    property string label
    property string tooltip
    // Draws icon and label in the accent colour.
    property bool active: false
    // The button is not drawn, but its room stays reserved.
    property bool placeholder: false

    signal tapped
}
