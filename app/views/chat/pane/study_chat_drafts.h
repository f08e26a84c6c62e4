#pragma once

#include "app/providers/chat/chat_thread.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace tavoni {

class ChatNotifier;
class ChatState;

/// The chat pane's input text kept per draft key through the chat notifier, so unsent text survives a thread
/// change and leaving the screen. The key is the unified conversation's id, or the lecture's thread (its
/// conversation, or "deciding:" and the lecture while none is chosen). What the user types is kept as it changes,
/// but not while something lies over the pane: text typed into a dialog's field must not land here. When the pane
/// is uncovered, or the notifier moved a draft, the current key's text is read back into the field.
class StudyChatDrafts
{
public:
    /// Writes a text into the pane's field.
    using WriteField = std::function<void(const QString &)>;

    explicit StudyChatDrafts(WriteField writeField);

    /// Null until a run serves the pane.
    void setNotifier(ChatNotifier *notifier) { m_notifier = notifier; }
    /// Nothing lies over the pane.
    void setUncovered(bool uncovered) { m_uncovered = uncovered; }

    /// The pane shows the chat `id` now: its key is worked out again and its draft read into the field.
    void show(const QString &id, bool unified);
    /// Every change of the field, written by the user or by the pane.
    void fieldChanged(const QString &text);
    QString fieldText() const { return m_fieldText; }
    QString key() const { return m_key; }

    /// Brings the key up to date, reading its draft into the field when it moved; with `reread` even when it did
    /// not. Only while nothing covers the pane.
    void follow(bool reread = false);
    /// The chat state changed: a new thread moves the key, a draft moved by the notifier is read again.
    void stateChanged(const ChatState &state);

    /// Empties the field and its draft.
    void clear() { put(QString()); }
    /// Puts `text` in the field and keeps it as the draft.
    void put(const QString &text);

private:
    QString currentKey() const;
    void applyText(const QString &text);

    WriteField m_writeField;
    QPointer<ChatNotifier> m_notifier;
    QString m_id;
    bool m_unified = false;
    bool m_uncovered = true;
    QString m_key;
    QString m_fieldText;
    /// True only while the pane writes into its field, so that write is not kept back as typed.
    bool m_applying = false;
    std::optional<ChatThread> m_thread;
    int m_draftEpoch = 0;
};

} // namespace tavoni
