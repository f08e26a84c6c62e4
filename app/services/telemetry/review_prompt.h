#pragma once

#include "app/models/lecture.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace tavoni::prefs {
class Preferences;
}

namespace tavoni {

/// What the review prompt judges a moment by.
struct ReviewPromptMaterials
{
    /// Lectures that count toward asking: finished lectures of the user's own.
    int qualifying = 0;
    bool lectureQualifies = false;

    friend bool operator==(const ReviewPromptMaterials &, const ReviewPromptMaterials &) = default;
};

/// The platform's in-app review. This desktop has none, so the run's client answers unavailable.
class ReviewClient
{
public:
    virtual ~ReviewClient() = default;
    virtual bool isAvailable() const = 0;
    virtual QCoro::Task<void> requestReview() = 0;
};

class UnavailableReviewClient final : public ReviewClient
{
public:
    bool isAvailable() const override { return false; }
    QCoro::Task<void> requestReview() override;
};

/// Asks for a store review once per installation, at a moment a screen deems good.
class ReviewPromptService
{
public:
    virtual ~ReviewPromptService() = default;

    static ReviewPromptMaterials materialsFrom(const QList<Lecture> &lectures, const QString &lectureId);
    /// Asks only when not asked before, the lecture qualifies with at least one other, the platform can ask and
    /// `confirm` still answers true right before; one ask at a time.
    virtual QCoro::Task<void> maybeAsk(ReviewPromptMaterials materials, std::function<bool()> confirm) = 0;
};

/// Over a review client; remembers in `preferences` (when given) that it asked.
class InAppReviewPrompt final : public ReviewPromptService
{
public:
    InAppReviewPrompt(std::unique_ptr<ReviewClient> client, prefs::Preferences *preferences);
    QCoro::Task<void> maybeAsk(ReviewPromptMaterials materials, std::function<bool()> confirm) override;

private:
    std::unique_ptr<ReviewClient> m_client;
    prefs::Preferences *m_preferences;
    bool m_asking = false;
};

/// The run's prompt: over the unavailable client, so it never asks here.
extern const state::ServiceProvider<ReviewPromptService> reviewPromptServiceProvider;

} // namespace tavoni
