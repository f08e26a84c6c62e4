/*
 * Merges one load's state with the rows already in the model, then derives the body from the
 * result.
 */
#include "app/views/chat/lists/chat_panel_list.h"

#include "app/providers/load_state.h"

namespace tavoni {

void ChatPanelList::update(
    const LoadState *load, const QList<ChatConversation> &loaded, const std::optional<QString> &current, bool newChat)
{
    const bool loading = !load || load->loading();
    const bool failed = load && load->failed();
    // An empty current equals no id, so nothing is marked then.
    const auto marked = [&](const ChatConversation &conversation) { return !newChat && current == conversation.id; };
    QList<ChatListEntry> entries;
    if (!loading && !failed) {
        for (const ChatConversation &conversation : loaded)
            entries.append({ conversation, {}, {}, marked(conversation) });
        m_shownBefore = true;
    } else if (m_shownBefore) {
        // Reloading and failed loads both reuse the old rows with fresh marks. If nothing was
        // shown before, entries stays empty and clears the rows of a previous list.
        entries = m_model.entries();
        for (ChatListEntry &entry : entries)
            entry.selected = marked(entry.conversation);
    }
    m_model.setEntries(std::move(entries));
    m_body = chatPanelBody(loading, failed, m_model.rowCount() == 0, m_shownBefore);
}

} // namespace tavoni
