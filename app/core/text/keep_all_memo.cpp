/*
 * Looks texts up through a hash whose values point into a list ordered by use.
 */
#include "app/core/text/keep_all_memo.h"

namespace tavoni {

QString KeepAllMemo::get(const QString &key, const std::function<QString()> &produce)
{
    if (const auto found = m_index.constFind(key); found != m_index.constEnd()) {
        // Splicing moves the node without invalidating iterators, so the index needs no update.
        m_entries.splice(m_entries.end(), m_entries, found.value());
        return m_entries.back().second;
    }
    m_entries.emplace_back(key, produce());
    m_index.insert(key, std::prev(m_entries.end()));
    if (qsizetype(m_entries.size()) > m_capacity) {
        // The index goes first, as its key is read from the entry.
        m_index.remove(m_entries.front().first);
        m_entries.pop_front();
    }
    return m_entries.back().second;
}

} // namespace tavoni
