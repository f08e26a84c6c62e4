#include "app/data/collection_schemas.h"

namespace tavoni {

const std::vector<const db::CollectionSchema *> &allCollectionSchemas()
{
    // The order is part of the stored layout's contract: the database is opened with it and the wipe walks it.
    static const std::vector<const db::CollectionSchema *> schemas {
        &categoryEntitySchema(),
        &folderEntitySchema(),
        &lectureEntitySchema(),
        &lectureResultEntitySchema(),
        &chatMessageEntitySchema(),
        &chatConversationEntitySchema(),
        &quizSessionEntitySchema(),
        &wrongAnswerEntitySchema(),
        &userProfileEntitySchema(),
        &audioPlayEventEntitySchema(),
        &mediaUploadJobEntitySchema(),
        &mediaAssetEntitySchema(),
        &mediaAssetLinkEntitySchema(),
        &studyCheckEntitySchema(),
        &selfCheckAttemptEntitySchema(),
        &bookManifestEntitySchema(),
        &bookOverviewEntitySchema(),
        &bookChapterSummaryEntitySchema(),
    };
    return schemas;
}

} // namespace tavoni
