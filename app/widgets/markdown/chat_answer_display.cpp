#include "app/widgets/markdown/chat_answer_display.h"

#include "app/core/text/chat_outside_scope_notice.h"
#include "platform/async/guard.h"

namespace tavoni {

namespace {

const QString chatAnswerDisplayTag = QStringLiteral("[ChatAnswerDisplay] ");

} // namespace

void ChatAnswerDisplay::setAnswer(const QString &answer)
{
    async::guard(chatAnswerDisplayTag, [&] {
        if (answer == m_answer)
            return;
        m_answer = answer;
        Q_EMIT answerChanged();
        update();
    });
}

void ChatAnswerDisplay::setGrowing(bool growing)
{
    async::guard(chatAnswerDisplayTag, [&] {
        if (growing == m_growing)
            return;
        m_growing = growing;
        Q_EMIT growingChanged();
        update();
    });
}

void ChatAnswerDisplay::update()
{
    const QString text = chatAnswerForDisplay(m_answer, m_growing);
    // Each streamed token asks again; the blocks are parsed anew only when the drawn text changed.
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
}

} // namespace tavoni
