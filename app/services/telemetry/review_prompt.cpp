/*
 * Decides whether this is a moment to request a store review and requests it through a review
 * client. materialsFrom counts the completed lectures other than the sample and notes whether the
 * given one is among them; maybeAsk weighs that result, the stored and running asks and the
 * caller's confirm. The provider at the end pairs it with the unavailable client and no
 * preferences.
 */
#include "app/services/telemetry/review_prompt.h"

#include "app/models/sample_lecture_id.h"
#include "platform/prefs/preferences.h"

#include <QScopeGuard>

namespace tavoni {

namespace {

const QString kAskedKey = QStringLiteral("review_prompt_asked");

bool qualifies(const Lecture &lecture)
{
    return lecture.status == QLatin1String("completed") && !isSampleLectureId(lecture.id);
}

} // namespace

QCoro::Task<void> UnavailableReviewClient::requestReview()
{
    co_return;
}

ReviewPromptMaterials ReviewPromptService::materialsFrom(const QList<Lecture> &lectures, const QString &lectureId)
{
    ReviewPromptMaterials materials;
    for (const Lecture &lecture : lectures) {
        if (!qualifies(lecture))
            continue;
        ++materials.qualifying;
        if (lecture.id == lectureId)
            materials.lectureQualifies = true;
    }
    return materials;
}

InAppReviewPrompt::InAppReviewPrompt(std::unique_ptr<ReviewClient> client, prefs::Preferences *preferences)
    : m_client(std::move(client))
    , m_preferences(preferences)
{
}

QCoro::Task<void> InAppReviewPrompt::maybeAsk(ReviewPromptMaterials materials, std::function<bool()> confirm)
{
    // Without preferences nothing is remembered, and only an ask still running blocks another.
    if (m_asking || (m_preferences && m_preferences->getBool(kAskedKey).value_or(false)))
        co_return;
    // The count includes the lecture itself, so 2 means one other.
    if (!materials.lectureQualifies || materials.qualifying < 2 || !m_client->isAvailable())
        co_return;
    // Checked last, with no suspension before the request, so the answer is still current. An
    // empty function counts as a no.
    if (!confirm || !confirm())
        co_return;
    m_asking = true;
    // Clears the mark on each way out, including a failed request.
    const auto done = qScopeGuard([this] { m_asking = false; });
    // A request that fails leaves the question open, so a later good moment asks again; nobody is told.
    try {
        QCoro::Task<void> asking = m_client->requestReview();
        co_await std::move(asking);
    } catch (...) {
        co_return;
    }
    if (m_preferences)
        m_preferences->setBool(kAskedKey, true);
}

const state::ServiceProvider<ReviewPromptService> reviewPromptServiceProvider { QStringLiteral("reviewPromptService"),
    state::Lifetime::KeepAlive, [](state::Ref &) {
        return new state::Service<ReviewPromptService>(
            std::make_unique<InAppReviewPrompt>(std::make_unique<UnavailableReviewClient>(), nullptr));
    } };

} // namespace tavoni
