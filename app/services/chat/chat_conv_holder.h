#pragma once

#include "app/services/chat/chat_conv_record.h"
#include "app/services/chat/stored_row.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavoni {

/// One conversation in the chat store's memory: its rows in time order and its record. Only the store touches it.
struct ChatConvHolder
{
    QString conversationId;
    /// Empty while the conversation's lecture is not known yet.
    QString lectureKey;
    StoredRows rows;
    std::optional<ChatConvRecord> record;
    /// A write of a server merge failed: the next record write first writes every row again, so the watermark
    /// never reaches the disk ahead of the rows it describes.
    bool rewrite = false;

    QList<ChatMessage> snapshot() const;
    /// Stable by creation time, so rows made at the same moment keep their order.
    void sort();
    bool isGone() const { return record && record->gone; }

    /// The first question or answer row of the client id.
    StoredRowPtr questionRow(const QString &clientId) const;
    StoredRowPtr answerRow(const QString &clientId) const;
    /// The first question row whose server id is `serverId`.
    StoredRowPtr questionWithServerId(const QString &serverId) const;
    /// A question after `question` that was not refused as not sent.
    bool hasLaterQuestion(const StoredRowPtr &question) const;
    /// The question an answer belongs to: by its client id, or without one by its question's server id.
    StoredRowPtr questionOf(const ChatMessage &answer) const;
    qsizetype indexOf(const StoredRowPtr &row) const;
    void insertAfter(const StoredRowPtr &anchor, StoredRowPtr row);
    void remove(const StoredRowPtr &row);
};

/// The rows of one lecture stored before it had conversations.
struct ChatLegacyHolder
{
    QString lectureKey;
    StoredRows rows;

    QList<ChatMessage> snapshot() const;
};

} // namespace tavoni
