#pragma once

#include "app/models/chat/chat_missing_lecture.h"
#include "app/models/chat/chat_source.h"

#include <QList>
#include <QString>

namespace tavoni {

/// The note under a unified answer about lectures left out because they are not ready: the first one by its title
/// (at most 20 user-perceived characters), the rest as a number; empty without missing lectures.
QString unifiedMissingText(const QList<ChatMissingLecture> &missing);

/// Where in its lecture a source lies: its section title for display, or "위치 정보 없음".
QString unifiedSourcePlace(const ChatSource &source);

/// What a source row shows at the right: "—" for a gone lecture, a book's page label (or nothing), else the start
/// time (or "—").
QString unifiedSourceTrailing(const ChatSource &source);

} // namespace tavoni
