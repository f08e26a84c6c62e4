/*
 * Builds the survey's button list by shuffling the four named sources and then appending two fixed
 * entries.
 */
#include "app/views/consent/acquisition_survey.h"

#include "platform/ids/random_source.h"

namespace tavoni {

QList<SurveyChoice> acquisitionSurveyChoices(ids::RandomSource &random)
{
    // Only the entries present now are shuffled: last runs 3, 2, 1 with draws from bounded(4),
    // bounded(3) and bounded(2), and an entry may stay in place.
    QList<SurveyChoice> choices {
        { QStringLiteral("instagram"), QStringLiteral("인스타그램") },
        { QStringLiteral("word_of_mouth"), QStringLiteral("친구·선배 추천이나 학교 커뮤니티") },
        { QStringLiteral("search"), QStringLiteral("검색(앱스토어·네이버·구글 등)") },
        { QStringLiteral("other_social"), QStringLiteral("다른 SNS·영상(유튜브·틱톡 등)") },
    };
    // Fisher-Yates over the block, so no answer gains from being shown first.
    for (qsizetype last = choices.size() - 1; last > 0; --last)
        choices.swapItemsAt(last, qsizetype(random.bounded(quint32(last + 1))));
    // Added after the shuffle, which keeps these two at the end.
    choices.append({ QStringLiteral("other"), QStringLiteral("기타") });
    choices.append({ acquisitionSurveySkipped, QStringLiteral("건너뛰기") });
    return choices;
}

} // namespace tavoni
