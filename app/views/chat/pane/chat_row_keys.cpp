/*
 * Gives the rows keys that differ even when ids repeat, by counting how often each base key came
 * up before.
 */
#include "app/views/chat/pane/chat_row_keys.h"

#include <QHash>

namespace tavoni {

QStringList chatRowKeys(const QList<ChatMessage> &rows)
{
    QStringList keys;
    keys.reserve(rows.size());
    QHash<QString, int> seen;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ChatMessage &row = rows.at(i);
        const std::optional<QString> id = row.clientId ? row.clientId : row.id ? row.id : row.questionId;
        const QString base = id ? row.role + u':' + *id : QStringLiteral("pos:%1").arg(i);
        int &earlier = seen[base];
        // Three rows with base "r:7" become "r:7", "r:7#1" and "r:7#2"; a new hash entry starts at
        // 0.
        keys.append(earlier == 0 ? base : base + u'#' + QString::number(earlier));
        ++earlier;
    }
    return keys;
}

} // namespace tavoni
