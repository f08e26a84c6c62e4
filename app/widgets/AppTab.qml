import QtQml

// One tab of an AppTabBar. The bar keeps no selection of its own: each tab says whether it is selected, and
// `tapped` comes also when it already is.
QtObject {
    required property string label
    property bool selected: false

    signal tapped
}
