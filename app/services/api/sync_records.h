#pragma once

#include "app/data/category_entity.h"
#include "app/data/folder_entity.h"
#include "app/data/lecture_entity.h"
#include "app/data/lecture_result_entity.h"
#include "app/services/study/study_check_rules.h"
#include "platform/time/instant.h"

#include <QJsonArray>
#include <QList>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <exception>
#include <optional>

namespace tavoni {

class ListParseLedger;

/// One lecture of a page of the first download: new rows, never merged into stored ones.
struct SyncedLecture
{
    LectureEntity lecture;
    /// Only when the item carried a script, sections or notes.
    std::optional<LectureResultEntity> result;
    /// Handed unread to the quiz copy.
    QJsonArray wrongNotes;
    /// Without a time it is never laid over a local value.
    std::optional<StudyCheckValue> studyCheck;
};

/// The readable items of one page, in page order. Unreadable items are left out and counted in the ledger.
struct InitialSyncPage
{
    QList<CategoryEntity> categories;
    QList<FolderEntity> folders;
    QList<SyncedLecture> lectures;
    /// Every element of the page's lecture list, unreadable ones included.
    int lectureItems = 0;
};

/// What a page says about the pages after it; read only once the page is written.
struct InitialSyncPaging
{
    /// Present when the page named the lately played lectures (an empty list for null).
    std::optional<QStringList> recentAudioIds;
    /// None on the last page, also when the server says more follow without naming where.
    std::optional<QString> nextCursor;
};

/// One page of the first download, read.
struct InitialSyncReply
{
    InitialSyncPage page;
    InitialSyncPaging paging;
    /// The FormatError that reading `paging` raised. It is kept apart so that a run stores the page's items before
    /// failing on it.
    std::exception_ptr pagingFault;

    /// `paging`, or the fault that reading it raised.
    const InitialSyncPaging &checkedPaging() const;

    /// Reads a reply as `parseInitialSyncPage` and `readInitialSyncPaging` do; only the former's failure is raised.
    static InitialSyncReply fromReply(const QVariant &reply, ListParseLedger &ledger, time::Instant cachedAt);
};

/// Reads the items of one page; `cachedAt` stamps its result rows. Fails with a FormatError when the page has no
/// lecture list; a bad item never fails the page.
InitialSyncPage parseInitialSyncPage(const QVariant &reply, ListParseLedger &ledger, time::Instant cachedAt);

/// Fails with a FormatError when "has_more" is neither a bool nor null or "next_cursor" neither a text nor null.
InitialSyncPaging readInitialSyncPaging(const QVariantMap &reply);

} // namespace tavoni
