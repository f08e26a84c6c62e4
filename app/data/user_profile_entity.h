#pragma once

#include "platform/db/entity_schema.h"
#include "platform/time/instant.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tavoni {

/// A profile cache kept only so the database holds the collection: nothing reads or writes it, and the account
/// wipe empties it with the other per-account collections.
struct UserProfileEntity
{
    std::int64_t id = db::kAutoId;
    db::Required<QString> name;
    db::Required<QString> email;
    std::optional<QString> avatarUrl;
    QString planType = QStringLiteral("free");
    QString role = QStringLiteral("member");
    bool driveConnected = false;
    std::optional<time::Instant> lastDriveSyncAt;
    std::int64_t totalLectures = 0;
    std::int64_t totalProcessingSeconds = 0;
    std::int64_t remainingSeconds = 0;
    std::int64_t studyStreakDays = 0;
    double quizAccuracyPct = 0.0;

    static const db::Schema<UserProfileEntity> &schema();
};

} // namespace tavoni
