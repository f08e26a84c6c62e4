#pragma once

#include "app/models/chat/chat_message.h"
#include "app/services/chat/chat_conv_holder.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

namespace tavoni {

/// One batch of a conversation's server history folded into its rows in memory. It never awaits, so nobody sees a
/// half-merged conversation; what it touched and dropped is for the store to write.
class ChatServerMerge
{
public:
    struct Batch
    {
        /// The lecture rows the batch adds belong to.
        QString lectureKey;
        QList<ChatMessage> rows;
        /// The attempt of each local question when the batch was asked for: one sent again since then is newer
        /// than the batch's view of its turn.
        QHash<QString, qint64> attemptsAtFetch;
        /// The highest message number the server has; none leaves the watermark as it is.
        std::optional<qint64> highestNumber;
    };

    ChatServerMerge(ChatConvHolder &conv, Batch batch);

    void run();

    /// The rows it changed or added, each once, in the order it touched them.
    const StoredRows &touched() const { return m_touched; }
    /// The answer rows it took off the grid.
    const StoredRows &removed() const { return m_removed; }
    /// The client ids whose answer the server settled while the turn was still open or in flight.
    const QSet<QString> &settled() const { return m_settled; }
    /// Whether the conversation's record changed (its watermark).
    bool recordChanged() const { return m_recordChanged; }

private:
    enum class Verdict { done, failed, inProgress };

    void mergeQuestion(const ChatMessage &server);
    void mergeAnswer(const ChatMessage &server);
    void settleAnswers();
    void supersedeCutOff();
    void backOntoGrid();
    void raiseWatermark();

    void touch(const StoredRowPtr &row);
    void skip(const ChatMessage &server);
    void recordVerdict(const StoredRowPtr &answer, Verdict verdict);
    bool resentSinceFetch(const ChatMessage &question) const;

    ChatConvHolder &m_conv;
    Batch m_batch;
    StoredRows m_touched;
    StoredRows m_removed;
    QSet<QString> m_settled;
    QList<std::pair<StoredRowPtr, Verdict>> m_verdicts;
    std::optional<qint64> m_lowestSkipped;
    bool m_recordChanged = false;
};

} // namespace tavoni
