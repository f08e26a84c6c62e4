#include "app/providers/chat/unified_chat_rules.h"

#include <algorithm>

namespace tavoni {

namespace {

bool sameScope(const ChatScope &a, const ChatScope &b)
{
    return a.kind == b.kind && a.folderId == b.folderId;
}

} // namespace

QString unifiedScopeLabel(const ChatScope &scope, const QHash<QString, QString> &folderNames)
{
    if (scope.kind == ChatScope::Kind::all)
        return QStringLiteral("전체 강의");
    if (scope.folderId) {
        const QString known = folderNames.value(*scope.folderId);
        if (!known.isEmpty())
            return known;
    }
    if (scope.folderName)
        return *scope.folderName;
    return scope.folderId ? QStringLiteral("폴더") : QStringLiteral("삭제된 폴더");
}

QSet<int> unifiedScopeBreaks(const QList<ChatMessage> &rows)
{
    QSet<int> breaks;
    std::optional<ChatScope> previous;
    for (int i = 0; i < rows.size(); ++i) {
        const ChatMessage &row = rows.at(i);
        if (!row.isQuestion() || !row.scope)
            continue;
        if (previous && !sameScope(*previous, *row.scope))
            breaks.insert(i);
        previous = row.scope;
    }
    return breaks;
}

QList<UnifiedSourceGroup> groupUnifiedSources(QList<ChatSource> sources)
{
    std::stable_sort(
        sources.begin(), sources.end(), [](const ChatSource &a, const ChatSource &b) { return a.rank < b.rank; });
    QList<UnifiedSourceGroup> groups;
    for (const ChatSource &source : std::as_const(sources)) {
        const auto group = std::find_if(
            groups.begin(), groups.end(), [&](const UnifiedSourceGroup &g) { return g.lectureId == source.lectureId; });
        if (group != groups.end()) {
            group->sources.append(source);
            continue;
        }
        QString title;
        if (!source.lectureId)
            title = QStringLiteral("삭제된 강의");
        else if (!source.lectureTitle.value_or(QString()).isEmpty())
            title = *source.lectureTitle;
        else
            title = QStringLiteral("제목 없는 강의");
        groups.append({ source.lectureId, title, { source } });
    }
    return groups;
}

std::optional<QString> unifiedSeenHeadline(const QList<ChatSource> &sources)
{
    if (sources.isEmpty())
        return std::nullopt;
    QSet<QString> lectures;
    bool deletedLecture = false;
    for (const ChatSource &source : sources) {
        if (source.lectureId)
            lectures.insert(*source.lectureId);
        else
            deletedLecture = true;
    }
    return QString::number(lectures.size() + (deletedLecture ? 1 : 0)) + QStringLiteral("개 강의의 ")
        + QString::number(sources.size()) + QStringLiteral("곳을 보고 답했어요");
}

std::optional<QString> questionTextBefore(const QList<ChatMessage> &rows, int position)
{
    for (int i = std::min(position, int(rows.size())) - 1; i >= 0; --i) {
        if (rows.at(i).isQuestion())
            return rows.at(i).content;
    }
    return std::nullopt;
}

std::optional<QString> folderIdOfSidebarView(const QString &view)
{
    if (view == QLatin1String("all") || view == QLatin1String("recent") || view == QLatin1String("trash"))
        return std::nullopt;
    return view;
}

} // namespace tavoni
