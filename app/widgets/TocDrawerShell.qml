import QtQuick
import Qt5Compat.GraphicalEffects
import Tavoni.App

// The right-hand table-of-contents drawer: a companion drawer 330 px wide whose white panel casts a shadow to
// its left; closed, it sits 16 px further out so the shadow leaves the screen too.
AppSideDrawer {
    id: shell

    default property alias tocContent: box.data

    side: AppDrawerSide.Right
    role: AppDrawerRole.Companion
    panelWidth: 330
    closedOvershoot: 16

    content: [
        RectangularGlow {
            anchors.fill: parent
            glowRadius: 6
            cornerRadius: glowRadius
            color: AppColors.withOpacity("black", 0.2)
        },
        Rectangle {
            id: box
            anchors.fill: parent
            color: AppColors.surface

            Rectangle {
                z: 1
                width: 0.5
                height: parent.height
                color: AppColors.border
            }
        }
    ]
}
