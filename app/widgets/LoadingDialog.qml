import QtQuick
import QtQuick.Templates as T
import Tavoni.App

// A spinner over a darkened window while work the user waits for runs. Neither the barrier, Escape nor the back
// action closes it: only its runner does, through `close`, and it then tells `finished` once.
T.Popup {
    id: dialog

    signal finished(var value)
    onClosed: finished(undefined)

    modal: true
    focus: true
    closePolicy: T.Popup.NoAutoClose
    anchors.centerIn: parent
    padding: 0
    background: null

    T.Overlay.modal: Rectangle {
        objectName: "loadingDialogBarrier"
        color: AppColors.withOpacity("black", 0.45)
    }

    implicitWidth: 40
    implicitHeight: 40

    AppSpinner {
        objectName: "loadingDialogSpinner"
        anchors.fill: parent
        strokeWidth: 4
        color: AppColors.accent
    }
}
