#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

namespace chat_panel_body {
Q_NAMESPACE
QML_NAMED_ELEMENT(ChatPanelBody)
/// What the list area of a chat list panel shows.
enum class ChatPanelBody {
    loading, // a first load under way
    failed, // the list could not be loaded
    empty, // loaded, and no conversation
    list, // the rows
    // QML reads only keys that start upper-case.
    Loading = loading,
    Failed = failed,
    Empty = empty,
    List = list
};
Q_ENUM_NS(ChatPanelBody)
} // namespace chat_panel_body

using chat_panel_body::ChatPanelBody;

/// The body for a list load: a reload under way keeps what was shown before (`shownBefore`: a list came once).
inline ChatPanelBody chatPanelBody(bool loading, bool failed, bool empty, bool shownBefore)
{
    if (loading && !shownBefore)
        return ChatPanelBody::loading;
    if (failed)
        return ChatPanelBody::failed;
    return empty ? ChatPanelBody::empty : ChatPanelBody::list;
}

} // namespace tavoni
