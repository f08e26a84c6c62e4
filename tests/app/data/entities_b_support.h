/*
 * Gives the tests of the chat, quiz, book, play event and profile entities a fixture with an open
 * database of their collections. A test stores rows through stored(), which returns them with
 * their ids, and turns fetched rows into ids with idsOf() for comparison. open() can also be
 * called for another schema list or folder.
 */
#pragma once

#include "app/data/audio_play_event_entity.h"
#include "app/data/book_chapter_summary_entity.h"
#include "app/data/book_manifest_entity.h"
#include "app/data/book_overview_entity.h"
#include "app/data/chat_conversation_entity.h"
#include "app/data/chat_message_entity.h"
#include "app/data/collection_schemas.h"
#include "app/data/quiz_session_entity.h"
#include "app/data/self_check_attempt_entity.h"
#include "app/data/study_check_entity.h"
#include "app/data/user_profile_entity.h"
#include "app/data/wrong_answer_entity.h"
#include "platform/db/database.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <ostream>
#include <vector>

// The quotes make an empty text visible in a failure message.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace tavoni::test {

/// The collections of the chat, quiz, book, play event and profile entities.
inline std::vector<const db::CollectionSchema *> entitySchemas()
{
    return { &chatMessageEntitySchema(), &chatConversationEntitySchema(), &quizSessionEntitySchema(),
        &wrongAnswerEntitySchema(), &userProfileEntitySchema(), &audioPlayEventEntitySchema(),
        &studyCheckEntitySchema(), &selfCheckAttemptEntitySchema(), &bookManifestEntitySchema(),
        &bookOverviewEntitySchema(), &bookChapterSummaryEntitySchema() };
}

/// A database of those collections in a fresh temporary folder.
class EntitiesTest : public ::testing::Test
{
protected:
    std::unique_ptr<db::Database> open(
        const std::vector<const db::CollectionSchema *> &schemas = entitySchemas(), const QString &folder = {})
    {
        // An empty folder name means the fixture's own directory. The database name is fixed, so
        // another file needs another folder.
        return db::Database::open(folder.isEmpty() ? dir.path() : folder, QStringLiteral("default"), schemas);
    }

    template<typename E> E stored(E entity)
    {
        database->writeTxn([&](db::WriteTxn &txn) { database->collection<E>().put(txn, entity); });
        return entity;
    }

    template<typename E> std::vector<std::int64_t> idsOf(const std::vector<E> &rows)
    {
        std::vector<std::int64_t> ids;
        for (const E &row : rows)
            ids.push_back(row.*(E::schema().id()));
        return ids;
    }

    template<typename E> std::int64_t count() const { return database->collection<E>().count(); }

    // Declared first so that it outlives the database, whose initializer opens a file in it.
    QTemporaryDir dir;
    std::unique_ptr<db::Database> database = open();
};

// entities_a_support.h defines the same function, so a source includes only one of the two
// headers.
inline time::Instant at(std::int64_t seconds)
{
    return time::Instant::fromSeconds(1'700'000'000 + seconds);
}

} // namespace tavoni::test
