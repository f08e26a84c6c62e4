#pragma once

#include "app/views/chat/pane/chat_bubble.h"
#include "app/widgets/value_list_model.h"

#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// The chat list's rows, the newest first (row 0 is drawn at the bottom of a list that runs upwards), each under the
/// role `bubble`. A new snapshot is matched to the rows shown by row key: a streamed token changes one row, a new
/// turn inserts at the newest end, and rows that stay keep their delegates and places.
class ChatBubbleModel : public ValueListModel<ChatBubble>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the chat pane's controller")

public:
    explicit ChatBubbleModel(QObject *parent = nullptr)
        : ValueListModel(QByteArrayLiteral("bubble"), parent)
    {
    }

    /// `newestFirst` as the rows from now on.
    void apply(QList<ChatBubble> newestFirst)
    {
        setRows(std::move(newestFirst), [](const ChatBubble &a, const ChatBubble &b) { return a.key == b.key; });
    }
};

} // namespace tavoni
