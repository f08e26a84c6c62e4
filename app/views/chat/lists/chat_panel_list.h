#pragma once

#include "app/views/chat/lists/chat_list_model.h"
#include "app/views/chat/lists/chat_panel_body.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavoni {

class LoadState;

/// The rows and the body of a chat list panel over one list load. A reload under way keeps the rows shown before;
/// the mark of the shown conversation follows at once.
class ChatPanelList
{
public:
    ChatListModel &model() { return m_model; }
    const ChatListModel &model() const { return m_model; }
    ChatPanelBody body() const { return m_body; }

    /// Another list: nothing shown before.
    void forget() { m_shownBefore = false; }
    /// `load` null counts as loading; `loaded` is its list once it has one. `current` is marked unless `newChat`.
    void update(const LoadState *load, const QList<ChatConversation> &loaded, const std::optional<QString> &current,
        bool newChat);

private:
    ChatListModel m_model;
    ChatPanelBody m_body = ChatPanelBody::loading;
    bool m_shownBefore = false;
};

} // namespace tavoni
