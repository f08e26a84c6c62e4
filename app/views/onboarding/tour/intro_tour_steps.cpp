/*
 * Supplies the tour's script as one fixed, ordered list that callers share by reference. A caller
 * runs a step's callback to bring up the tab its text talks about, then shows the text. The chat
 * and quiz steps also name an action and carry the text for after it. The last step has no
 * callback, so it leaves the screen alone.
 */
#include "app/views/onboarding/tour/intro_tour_steps.h"

#include "app/providers/navigation_state.h"

namespace tavoni {

const QList<TourStep> &introTourSteps()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The lambdas capture nothing and get the navigation and lecture id at call time, which
    // ties the list to no screen or run. Fields left out keep their defaults; an empty `enter`
    // must be tested before it is called, because calling an empty std::function throws.
    static const QList<TourStep> steps {
        { .title = QStringLiteral("강의가 노트가 돼요"),
            .body = QStringLiteral("강의를 올리면 이렇게 한 장으로 정리돼요. 지금 보시는 건 샘플 강의예요."),
            .enter = [](NavigationNotifier &navigation,
                         const QString &lectureId) { navigation.selectRead(lectureId, ReadTab::glance); } },
        { .title = QStringLiteral("빠짐없이 적힌 상세 노트"),
            .body = QStringLiteral("요약으로 흐름을 잡고, 상세 노트로 놓친 부분을 채워요.\n"
                                   "글자가 작으면 오른쪽 위 {menu} 에서 크기를 바꿀 수 있어요."),
            .enter = [](NavigationNotifier &navigation,
                         const QString &lectureId) { navigation.selectRead(lectureId, ReadTab::notes); } },
        { .title = QStringLiteral("모르는 건 물어보세요"),
            .body = QStringLiteral("추천 질문 하나를 누르거나 직접 써 보세요. 이 강의 내용으로 답해 드려요."),
            .action = TourAction::chat,
            .afterAction = QStringLiteral("답을 다 읽었으면 다음으로 넘어가세요."),
            .enter = [](NavigationNotifier &navigation,
                         const QString &lectureId) { navigation.selectStudy(lectureId, StudySubTab::chat); } },
        { .title = QStringLiteral("한 문제 풀어 보세요"),
            .body = QStringLiteral("틀려도 괜찮아요. 답을 고르면 바로 해설이 나와요."),
            .action = TourAction::quiz,
            .afterAction = QStringLiteral("내 강의를 올리면 이렇게 노트 내용으로 문제를 만들어 드려요."),
            .enter = [](NavigationNotifier &navigation,
                         const QString &lectureId) { navigation.selectStudy(lectureId, StudySubTab::quiz); } },
        { .title = QStringLiteral("이제 내 자료로 해 볼까요?"),
            .body = QStringLiteral("강의 녹음, 유튜브 링크 — 무엇이든 넣으면 이렇게 정리해 드려요."),
            .bodyWithPdf
            = QStringLiteral("강의 녹음, 유튜브 링크, 강의교안·책 PDF — 무엇이든 넣으면 이렇게 정리해 드려요.") },
    };
    return steps;
}

} // namespace tavoni
