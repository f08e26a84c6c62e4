import QtQuick
import Tavoni.App

// The thin line between two rows of a settings card.
Rectangle {
    width: parent ? parent.width : 0
    height: 1
    color: AppColors.border
}
