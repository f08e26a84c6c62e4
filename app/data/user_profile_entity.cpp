/*
 * Describes to the database how the profile collection is laid out, pairing each stored field name
 * with a struct member, and hands the same schema out under its general collection type.
 */
#include "app/data/user_profile_entity.h"

#include "app/data/collection_schemas.h"

namespace tavoni {

namespace {

using Profile = UserProfileEntity;

} // namespace

const db::Schema<UserProfileEntity> &UserProfileEntity::schema()
{
    // No index list is passed, unlike in the schemas looked up by lecture. Only name and email
    // lack a default and are not optional, so they are the fields a new row would have to set.
    static const db::Schema<UserProfileEntity> schema { QStringLiteral("UserProfileEntity"), QStringLiteral("id"),
        &Profile::id,
        { db::field("avatarUrl", &Profile::avatarUrl), db::field("driveConnected", &Profile::driveConnected),
            db::field("email", &Profile::email), db::field("lastDriveSyncAt", &Profile::lastDriveSyncAt),
            db::field("name", &Profile::name), db::field("planType", &Profile::planType),
            db::field("quizAccuracyPct", &Profile::quizAccuracyPct),
            db::field("remainingSeconds", &Profile::remainingSeconds), db::field("role", &Profile::role),
            db::field("studyStreakDays", &Profile::studyStreakDays),
            db::field("totalLectures", &Profile::totalLectures),
            db::field("totalProcessingSeconds", &Profile::totalProcessingSeconds) } };
    return schema;
}

const db::CollectionSchema &userProfileEntitySchema()
{
    return UserProfileEntity::schema();
}

} // namespace tavoni
