pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Tavoni.App

// A frosted panel: a blur of what lies behind it under a faint white fill and a thin white border, with a soft
// shadow outside its edges only. Under high contrast the blur goes and the fill turns nearly opaque.
//
// Qt Quick has no backdrop filter, so the caller names the item behind the panel (`backdrop`); it must not
// contain the panel itself.
Item {
    id: glass

    property real radius: 16
    property Item backdrop: null
    default property alias content: holder.data
    readonly property bool blurred: !AppContrast.high && backdrop !== null

    OutsideShadow {
        objectName: "glassShadow"
        x: -margin
        y: -margin
        width: glass.width + 2 * margin
        height: glass.height + 2 * margin
        radius: glass.radius
    }

    Item {
        id: panel
        anchors.fill: parent
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: panel.width
                height: panel.height
                radius: glass.radius
            }
        }

        ShaderEffectSource {
            id: behind
            anchors.fill: parent
            visible: false
            live: true
            sourceItem: glass.blurred ? glass.backdrop : null
            sourceRect: glass.blurred ? glass.mapToItem(glass.backdrop, 0, 0, glass.width, glass.height)
                                      : Qt.rect(0, 0, 0, 0)
        }
        // The fast blur's shaders come precompiled; a Gaussian one is baked at run time and keeps the shader
        // compiler's state alive for the rest of the run.
        FastBlur {
            objectName: "glassBlur"
            anchors.fill: parent
            visible: glass.blurred
            source: behind
            radius: 8
        }

        Rectangle {
            objectName: "glassFill"
            anchors.fill: parent
            color: AppColors.withOpacity(AppColors.surface, AppContrast.high ? 0.94 : 0.3)
        }

        Item {
            id: holder
            anchors.fill: parent
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: glass.radius
        color: "transparent"
        border.width: 1
        border.color: AppColors.withOpacity(AppColors.surface, 0.7)
    }
}
