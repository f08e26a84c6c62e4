/*
 * Keeps the input field and the draft under the current key in step. show(), follow() and
 * stateChanged() work out the key and read its draft into the field, while fieldChanged() and
 * put() hand text to the notifier to keep. Writes to the field go through applyText(), which marks
 * them so they are not stored as typed.
 */
#include "app/views/chat/pane/study_chat_drafts.h"

#include "app/providers/chat/chat_drafts.h"
#include "app/providers/chat/chat_notifier.h"

#include <QScopedValueRollback>

namespace tavoni {

StudyChatDrafts::StudyChatDrafts(WriteField writeField)
    : m_writeField(std::move(writeField))
{
}

void StudyChatDrafts::show(const QString &id, bool unified)
{
    m_id = id;
    m_unified = unified;
    m_thread.reset();
    if (m_notifier) {
        m_thread = m_notifier->state().threadFor(id);
        m_draftEpoch = m_notifier->state().draftEpoch;
    }
    m_key = currentKey();
    applyText(m_notifier ? m_notifier->draftTextFor(m_key) : QString());
}

void StudyChatDrafts::fieldChanged(const QString &text)
{
    m_fieldText = text;
    if (m_applying || !m_uncovered || !m_notifier || m_key.isEmpty())
        return;
    m_notifier->keepDraftText(m_key, text);
}

void StudyChatDrafts::follow(bool reread)
{
    if (!m_uncovered || !m_notifier)
        return;
    const QString key = currentKey();
    if (key == m_key && !reread)
        return;
    m_key = key;
    applyText(m_notifier->draftTextFor(key));
}

void StudyChatDrafts::stateChanged(const ChatState &state)
{
    if (!m_unified) {
        const ChatThread thread = state.threadFor(m_id);
        if (thread != m_thread) {
            m_thread = thread;
            // While the pane is covered this leaves m_key as it was; a later follow() catches up.
            follow();
        }
    }
    if (state.draftEpoch != m_draftEpoch) {
        m_draftEpoch = state.draftEpoch;
        // The stored text may have changed under the same key, so the reread is forced.
        follow(true);
    }
}

void StudyChatDrafts::put(const QString &text)
{
    applyText(text);
    if (m_notifier && !m_key.isEmpty())
        m_notifier->keepDraftText(m_key, text);
}

QString StudyChatDrafts::currentKey() const
{
    if (m_unified || m_id.isEmpty())
        return m_id;
    const ChatThread thread = m_notifier ? m_notifier->state().threadFor(m_id) : ChatThread::deciding();
    return ChatDrafts::keyFor(m_id, thread.conversationId);
}

void StudyChatDrafts::applyText(const QString &text)
{
    if (text == m_fieldText)
        return;
    // The rollback clears the flag even if the write throws; left set, it would stop typed text
    // from being kept.
    const QScopedValueRollback<bool> applying(m_applying, true);
    m_fieldText = text;
    m_writeField(text);
}

} // namespace tavoni
