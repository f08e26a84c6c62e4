#pragma once

#include "app/data/local_database.h"
#include "app/services/session/purged_lectures.h"
#include "platform/db/database.h"

#include <QString>

#include <type_traits>

namespace tavoni {

/// One write of a lecture's data, inside one write transaction: nothing while no database is open, nothing for a
/// lecture purged during this run or a writer that `stillWanted` no longer wants, else `body(database, txn)`. The
/// purge check runs inside the transaction so a purge committed first always wins.
/// Answers false when nothing ran; a body that answers a bool passes it through, any other body answers true.
template<typename StillWanted, typename Body>
bool writeLectureData(const QString &lectureId, StillWanted &&stillWanted, Body &&body)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return false;
    return database->writeTxn([&](db::WriteTxn &txn) {
        if (!PurgedLectures::allowsWrite(lectureId, stillWanted))
            return false;
        if constexpr (std::is_void_v<std::invoke_result_t<Body &, db::Database &, db::WriteTxn &>>) {
            body(*database, txn);
            return true;
        } else {
            return bool(body(*database, txn));
        }
    });
}

} // namespace tavoni
