import QtQuick

// The lecture or book of the route does not exist (any more).
DetailNoticePage {
    message: "찾을 수 없어요. 삭제됐을 수 있어요."
    textKey: "detail-not-found"
}
