/*
 * Stores upload job rows in a test database and checks two things: what the collection does when a
 * job id comes round again, and which rows each query condition picks. The condition test stores a
 * handful of rows first, keeps their ids and compares the ids each condition finds with them. A
 * separate test without the database converts enum states to their stored texts and back. Both
 * sides rest on the same spellings, because the conditions match the texts that the conversions
 * write.
 */
#include "tests/app/data/collections_fixture.h"

#include <functional>

namespace tavoni::test {
namespace {

using UploadJobCollectionTest = CollectionsTest;

TEST_F(UploadJobCollectionTest, AJobIdIsTakenOnceWhileStoringTheSameJobAgainKeepsItsRow)
{
    MediaUploadJobEntity first = stored(job(QStringLiteral("media_1")));
    // The id handed back by the first store is what makes the next store an update. A fresh job
    // with the same media job id carries no such id, so it counts as a second insert and throws.
    const std::int64_t id = first.id;
    first.uploadState = storedText(MediaJobUploadState::Preparing);
    first = stored(first);

    EXPECT_EQ(first.id, id);
    EXPECT_THROW(stored(job(QStringLiteral("media_1"))), db::UniqueViolation);
    const auto rows = database->collection<MediaUploadJobEntity>().query().findAll();
    // An assertion that stops the test, since the next line indexes the first row.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].uploadState, "preparing");
}

TEST_F(UploadJobCollectionTest, StateAndPathConditionsMatchExactTextsOnly)
{
    // Stores a job that differs from the fixture's default only by the given change and returns
    // its row id, so each row stands out in the fields its case asks about.
    auto with = [&](const QString &mediaJobId, const std::function<void(MediaUploadJobEntity &)> &change) {
        MediaUploadJobEntity row = job(mediaJobId);
        change(row);
        return stored(row).id;
    };
    const std::int64_t recording = with("r", [](auto &j) { j.localState = "recording"; });
    const std::int64_t acquiring = with("a", [](auto &j) { j.localState = "acquiring"; });
    // Differs from the first row only in its capital letter, so a condition that ignored case
    // would wrongly pick it up.
    const std::int64_t shouting = with("s", [](auto &j) { j.localState = "Recording"; });
    const std::int64_t uploading = with("u", [](auto &j) {
        j.uploadState = "uploading";
        j.localPath = "/data/media_inbox/u.m4a";
        j.processingAttemptId = "pa_u_1";
        j.serverTaskId = "task-9";
    });
    const std::int64_t removing = with("d", [](auto &j) { j.deletionState = "tombstoned"; });

    struct Case
    {
        const char *name;
        db::Condition<MediaUploadJobEntity> condition;
        std::vector<std::int64_t> ids;
    };
    // Ids are compared as ordered lists, so expected ids stand in the order the rows were stored.
    // An empty list of states matches nothing rather than everything.
    const std::vector<Case> cases {
        { "interrupted local states",
            MediaUploadJobQueries::localStateAnyOf({ "recording", "committing", "acquiring" }),
            { recording, acquiring } },
        { "local state case", MediaUploadJobQueries::localStateEqualTo("Acquiring"), {} },
        { "locked upload states",
            MediaUploadJobQueries::uploadStateAnyOf({ "preparing", "initializing", "uploading", "finalizing" }),
            { uploading } },
        { "spared deletion states",
            MediaUploadJobQueries::deletionStateAnyOf({ "none", "deleteRequested", "remoteCleanupPending" }),
            { recording, acquiring, shouting, uploading } },
        { "deletion state", MediaUploadJobQueries::deletionStateEqualTo("tombstoned"), { removing } },
        { "either path",
            MediaUploadJobQueries::localPathEqualTo("/data/media_inbox/../media_inbox/u.m4a")
                || MediaUploadJobQueries::localPathEqualTo("/data/media_inbox/u.m4a"),
            { uploading } },
        { "path not normalised", MediaUploadJobQueries::localPathEqualTo("/data//media_inbox/u.m4a"), {} },
        { "job id", MediaUploadJobQueries::mediaJobIdEqualTo("s"), { shouting } },
        { "attempt", MediaUploadJobQueries::processingAttemptIdEqualTo("pa_u_1"), { uploading } },
        { "task", MediaUploadJobQueries::serverTaskIdEqualTo("task-9"), { uploading } },
        { "no states", MediaUploadJobQueries::uploadStateAnyOf({}), {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(idsWhere(c.condition), c.ids);
    }
}

TEST(UploadJobStatesTest, StoredNamesReadBackAndUnknownTextsTakeTheirFallback)
{
    // The cast walks the numeric values from zero up to the named one, so a state declared after
    // it would go unchecked until the bound is moved.
    for (int i = 0; i <= static_cast<int>(MediaJobUploadState::Paused); ++i) {
        const auto state = static_cast<MediaJobUploadState>(i);
        EXPECT_EQ(readUploadState(storedText(state)), state) << i;
    }
    for (int i = 0; i <= static_cast<int>(MediaJobServerState::Archived); ++i) {
        const auto state = static_cast<MediaJobServerState>(i);
        EXPECT_EQ(readServerState(storedText(state)), state) << i;
    }
    for (int i = 0; i <= static_cast<int>(MediaJobSourceKind::LegacyRecording); ++i) {
        const auto kind = static_cast<MediaJobSourceKind>(i);
        EXPECT_EQ(readSourceKind(storedText(kind)), kind) << i;
    }
    for (int i = 0; i <= static_cast<int>(MediaJobActionRequiredReason::UserCancelled); ++i) {
        const auto reason = static_cast<MediaJobActionRequiredReason>(i);
        EXPECT_EQ(readActionRequiredReason(storedText(reason)), reason) << i;
    }

    // The round trip above would still pass if writer and reader changed a spelling together.
    // These literals pin the text itself, which rows already stored depend on.
    EXPECT_EQ(storedText(MediaJobUploadState::TransientFailed), "transientFailed");
    EXPECT_EQ(storedText(MediaJobServerState::Canceled), "canceled");
    EXPECT_EQ(storedText(MediaJobSourceKind::AppRecording), "appRecording");
    EXPECT_EQ(storedText(MediaJobActionRequiredReason::AiConsentRequired), "aiConsentRequired");

    // The last text has a double l, while the stored server state is spelled "canceled", so even a
    // near miss takes the fallback.
    for (const QString &unknown : { QString(), QStringLiteral("Waiting"), QStringLiteral("cancelled") }) {
        SCOPED_TRACE(unknown.toStdString());
        EXPECT_EQ(readUploadState(unknown), MediaJobUploadState::Paused);
        EXPECT_EQ(readServerState(unknown), MediaJobServerState::None);
        EXPECT_EQ(readSourceKind(unknown), MediaJobSourceKind::PickedFile);
        EXPECT_EQ(readActionRequiredReason(unknown), std::nullopt);
    }
    EXPECT_EQ(readServerState(u" queued "), MediaJobServerState::None);
}

} // namespace
} // namespace tavoni::test
