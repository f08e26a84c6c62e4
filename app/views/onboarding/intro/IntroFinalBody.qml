import QtQuick
import Tavoni.App

// The closing scene: the headline and the two buttons, which wrap one under the other when the row is narrow.
Item {
    id: closing

    required property var scene

    signal started
    signal replayed

    objectName: "introFinalBody"

    Column {
        id: body
        width: closing.width
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -24

        IntroHeadline {
            width: body.width
            pointSize: 32
            lines: closing.scene.headlineLines
        }
        Item {
            width: 1
            height: 32
        }
        Flow {
            width: body.width
            spacing: 8

            AppButton {
                objectName: "introStart"
                text: "시작하기"
                variant: AppButtonVariant.Primary
                onClicked: closing.started()
            }
            AppButton {
                objectName: "introReplay"
                text: "다시 보기"
                variant: AppButtonVariant.Ghost
                onClicked: closing.replayed()
            }
        }
    }
}
