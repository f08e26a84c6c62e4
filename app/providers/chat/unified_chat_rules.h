#pragma once

#include "app/models/chat/chat_message.h"
#include "app/models/chat/chat_scope.h"
#include "app/models/chat/chat_source.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace tavoni {

// How unified chats, over all lectures or one folder, are shown.

/// The sources of one lecture in a unified answer.
struct UnifiedSourceGroup
{
    std::optional<QString> lectureId;
    QString title;
    QList<ChatSource> sources;
    /// Where each of `sources` stands in the list that was grouped.
    QList<qsizetype> positions;

    bool operator==(const UnifiedSourceGroup &) const = default;
};

/// What a scope is called: "전체 강의", or the folder's name as the folder list knows it (`folderNames` by id), as
/// the scope remembers it, or failing both a stand-in.
QString unifiedScopeLabel(const ChatScope &scope, const QHash<QString, QString> &folderNames);
/// The positions of the scoped questions whose scope differs from the scoped question before them (names aside):
/// where a divider goes. The first scoped question starts none.
QSet<int> unifiedScopeBreaks(const QList<ChatMessage> &rows);
/// The sources in rank order, grouped by lecture in the order the lectures first come; the sources without a
/// lecture form one group.
QList<UnifiedSourceGroup> groupUnifiedSources(const QList<ChatSource> &sources);
/// "<lectures>개 강의의 <sources>곳을 보고 답했어요", or none without sources.
std::optional<QString> unifiedSeenHeadline(const QList<ChatSource> &sources);
/// The text of the nearest question before `position`.
std::optional<QString> questionTextBefore(const QList<ChatMessage> &rows, int position);
/// The folder a sidebar view shows; none for "all", "recent" and "trash".
std::optional<QString> folderIdOfSidebarView(const QString &view);

} // namespace tavoni
