/*
 * Fits the stored noun, "PDF" or "강의", into fixed Korean sentences, so both kinds of lecture share
 * one wording for chat, renaming, titling and trash.
 */
#include "app/models/lecture_kind_labels.h"

namespace tavoni {

QString LectureKindLabels::chatPanelTitle() const
{
    return QStringLiteral("이 ") + m_kind + QStringLiteral("의 채팅");
}

QString LectureKindLabels::chatPanelEmpty() const
{
    return QStringLiteral("아직 이 ") + m_kind + QStringLiteral("에서 나눈 채팅이 없어요.");
}

QString LectureKindLabels::chatInputHint() const
{
    return m_kind + QStringLiteral(" 내용에 대해 질문하기");
}

QString LectureKindLabels::chatIntro() const
{
    return QStringLiteral("AI가 ") + m_kind + QStringLiteral(" 내용을 바탕으로\n요약하거나 궁금한 점을 답변해 드려요.");
}

QString LectureKindLabels::renameTitle() const
{
    return m_kind + QStringLiteral(" 이름 바꾸기");
}

QString LectureKindLabels::renameHint() const
{
    return m_kind + QStringLiteral(" 이름");
}

QString LectureKindLabels::titleDialogTitle() const
{
    return m_kind + QStringLiteral(" 제목 설정");
}

// The particle 를 suits both nouns because each ends in a vowel sound; a noun ending in a consonant
// would need 을, here and in `trashBody`.
QString LectureKindLabels::titleDialogHint() const
{
    return m_kind + QStringLiteral("를 구분할 제목을 입력하세요");
}

QString LectureKindLabels::trashBody(int count) const
{
    return QString::number(count) + QStringLiteral("개 ") + m_kind + QStringLiteral("를 휴지통으로 옮겨요.");
}

} // namespace tavoni
