import QtQuick

// Keeps the lecture's chosen chat thread while its detail screen lives. Until the chat screens land it only holds
// the screen.
Item {
    id: keeper

    required property string lectureId
    default property alias content: keeper.data
}
