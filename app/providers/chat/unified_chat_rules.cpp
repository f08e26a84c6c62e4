/*
 * Works out what a unified chat displays from message rows, sources and folder names. The
 * functions keep no state and depend only on their arguments, so they can be called in any order.
 */
#include "app/providers/chat/unified_chat_rules.h"

#include <QHash>

#include <algorithm>
#include <numeric>

namespace tavoni {

namespace {

// The folder name is left out, so a renamed folder still counts as the same scope.
bool sameScope(const ChatScope &a, const ChatScope &b)
{
    return a.kind == b.kind && a.folderId == b.folderId;
}

} // namespace

// A folder's current name wins over the one stored in the scope, so renames show. With neither,
// the label depends on whether the scope still has a folder id.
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

// Returns the row indexes of questions whose scope differs from the previous scoped question. With
// questions at 0 (all), 2 (folder A), 4 (folder A) and 6 (all), the result is 2 and 6. Rows
// without a scope are passed over and do not reset the comparison.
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

QList<UnifiedSourceGroup> groupUnifiedSources(const QList<ChatSource> &sources)
{
    // The server does not cap the sources: one pass, each group found by its lecture.
    QList<qsizetype> order(sources.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so sources of equal rank keep their given order. Indexes are sorted instead of
    // sources because each group also reports positions in the original list.
    std::stable_sort(
        order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return sources.at(a).rank < sources.at(b).rank; });
    QList<UnifiedSourceGroup> groups;
    QHash<QString, qsizetype> groupOfLecture;
    // Sources without a lecture id share this one group.
    std::optional<qsizetype> groupWithoutLecture;
    for (const qsizetype position : std::as_const(order)) {
        const ChatSource &source = sources.at(position);
        const std::optional<qsizetype> found = source.lectureId
            ? (groupOfLecture.contains(*source.lectureId) ? std::optional(groupOfLecture.value(*source.lectureId))
                                                          : std::nullopt)
            : groupWithoutLecture;
        if (found) {
            groups[*found].sources.append(source);
            groups[*found].positions.append(position);
            continue;
        }
        QString title;
        if (!source.lectureId)
            title = QStringLiteral("삭제된 강의");
        else if (!source.lectureTitle.value_or(QString()).isEmpty())
            title = *source.lectureTitle;
        else
            title = QStringLiteral("제목 없는 강의");
        // Recorded before the append, when the size is the index the new group will get.
        if (source.lectureId)
            groupOfLecture.insert(*source.lectureId, groups.size());
        else
            groupWithoutLecture = groups.size();
        groups.append({ source.lectureId, title, { source }, { position } });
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
    // Sources without a lecture count together as one: two from lecture A, one from B and two
    // without give 3 lectures and 5 places.
    return QString::number(lectures.size() + (deletedLecture ? 1 : 0)) + QStringLiteral("개 강의의 ")
        + QString::number(sources.size()) + QStringLiteral("곳을 보고 답했어요");
}

std::optional<QString> questionTextBefore(const QList<ChatMessage> &rows, int position)
{
    // Starts just before the position, limited to the last row: with 4 rows, position 9 starts at
    // row 3. Position 0 finds nothing.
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
    // Any other view value is taken as a folder id, unchecked.
    return view;
}

} // namespace tavoni
