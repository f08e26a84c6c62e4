import QtQuick
import Tavoni.App

// The copy button of a note's major section.
NoteToolIconButton {
    icon: AppIcons.copy
    tooltip: "이 대주제 복사"
}
