#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <list>

namespace tavoni {

/// A bounded least-recently-used memo from a text to what was made of it. UI thread only.
class KeepAllMemo
{
public:
    explicit KeepAllMemo(qsizetype capacity)
        : m_capacity(capacity)
    {
    }

    /// The remembered value of `key`, which becomes the most recent; otherwise `produce`'s, remembered, the oldest
    /// entry leaving when the memo grows past its capacity.
    QString get(const QString &key, const std::function<QString()> &produce);

    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool contains(const QString &key) const { return m_index.contains(key); }

private:
    using Entries = std::list<std::pair<QString, QString>>;

    qsizetype m_capacity;
    /// Oldest first.
    Entries m_entries;
    QHash<QString, Entries::iterator> m_index;
};

} // namespace tavoni
