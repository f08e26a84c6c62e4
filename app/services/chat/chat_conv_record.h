#pragma once

#include <QString>

#include <optional>

namespace tavoni {

struct ChatConvRecordChange;

/// The device's bookkeeping of one conversation.
struct ChatConvRecord
{
    QString conversationId;
    QString lectureKey;
    /// The server is known to have the conversation.
    bool onServer = false;
    /// Deleted, trashed or found missing on the server: it takes no row changes.
    bool gone = false;
    /// The highest server message number up to which the history was taken in.
    std::optional<qint64> syncedUpTo;

    /// A field not given stays; `clearSyncedUpTo` empties the watermark whatever `syncedUpTo` says.
    ChatConvRecord copyWith(const ChatConvRecordChange &change) const;

    bool operator==(const ChatConvRecord &) const = default;
};

struct ChatConvRecordChange
{
    std::optional<bool> onServer;
    std::optional<bool> gone;
    std::optional<qint64> syncedUpTo;
    bool clearSyncedUpTo = false;
};

inline ChatConvRecord ChatConvRecord::copyWith(const ChatConvRecordChange &change) const
{
    ChatConvRecord next = *this;
    next.onServer = change.onServer.value_or(onServer);
    next.gone = change.gone.value_or(gone);
    if (change.syncedUpTo)
        next.syncedUpTo = change.syncedUpTo;
    if (change.clearSyncedUpTo)
        next.syncedUpTo.reset();
    return next;
}

} // namespace tavoni
