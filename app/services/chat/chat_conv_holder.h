#pragma once

#include "app/services/chat/chat_conv_record.h"
#include "app/services/chat/stored_row.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tavoni {

/// A turn put back onto the turn grid: its answer after the change, and the answer row it dropped, if any.
struct ChatGridTurn
{
    StoredRowPtr answer;
    StoredRowPtr removed;
};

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
    /// Brings a turn whose question and answer disagree back onto the grid. When the question leads, its delivery
    /// decides the answer (none for a question not sent); otherwise the answer decides the question's delivery.
    ChatGridTurn normalizeTurn(const StoredRowPtr &question, StoredRowPtr answer, bool questionLeads);
    /// The record after a change of a turn, when the change moved it: a question the server named puts the
    /// conversation on the server, and an answer at or below the watermark lowers it so the answer is read again.
    /// None for a conversation whose lecture is not known yet.
    std::optional<ChatConvRecord> recordAfterTurn(
        const std::optional<ChatMessage> &answer, const ChatMessage &question) const;
};

/// The rows of one lecture stored before it had conversations.
struct ChatLegacyHolder
{
    QString lectureKey;
    StoredRows rows;

    QList<ChatMessage> snapshot() const;
};

using ChatConvPtr = std::shared_ptr<ChatConvHolder>;
using ChatLegacyPtr = std::shared_ptr<ChatLegacyHolder>;

} // namespace tavoni
