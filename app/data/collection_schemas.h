#pragma once

#include "platform/db/schema.h"

#include <vector>

namespace tavoni {

// One function per collection, defined next to its entity (`<snake_name>_entity.cpp`) as
// `return XxxEntity::schema();`. The typed schema stays the entity's static `schema()`; these hand out its
// untyped base so the list below can be built without knowing every entity type.
const db::CollectionSchema &categoryEntitySchema();
const db::CollectionSchema &folderEntitySchema();
const db::CollectionSchema &lectureEntitySchema();
const db::CollectionSchema &lectureResultEntitySchema();
const db::CollectionSchema &chatMessageEntitySchema();
const db::CollectionSchema &chatConversationEntitySchema();
const db::CollectionSchema &quizSessionEntitySchema();
const db::CollectionSchema &wrongAnswerEntitySchema();
const db::CollectionSchema &userProfileEntitySchema();
const db::CollectionSchema &audioPlayEventEntitySchema();
const db::CollectionSchema &mediaUploadJobEntitySchema();
const db::CollectionSchema &mediaAssetEntitySchema();
const db::CollectionSchema &mediaAssetLinkEntitySchema();
const db::CollectionSchema &studyCheckEntitySchema();
const db::CollectionSchema &selfCheckAttemptEntitySchema();
const db::CollectionSchema &bookManifestEntitySchema();
const db::CollectionSchema &bookOverviewEntitySchema();
const db::CollectionSchema &bookChapterSummaryEntitySchema();

/// The 18 collections in the one order the database is opened with and the account wipe walks.
const std::vector<const db::CollectionSchema *> &allCollectionSchemas();

} // namespace tavoni
