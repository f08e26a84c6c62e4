import QtQuick

// The room a header keeps at its leading edge for window controls (0, 8, 16 or 24 px).
Item {
    property real gap: 0

    implicitWidth: gap
    implicitHeight: 1
}
