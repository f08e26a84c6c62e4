#pragma once

#include <QList>
#include <QString>

namespace tavoni {

/// The place in the application where a list is read; drop counts are kept per site. The declaration order is the
/// order of labels on the drop banner.
enum class ListParseSite {
    folders,
    lectures,
    archivedLectures,
    initialSyncCategories,
    initialSyncFolders,
    initialSyncLectures,
    chatHistory,
    lectureChats,
    allChats,
    unifiedChats,
    trashedChats,
    quizSessions,
    quizSessionItems,
    quizQuestions,
    wrongAnswers,
    localQuizSessions,
    localWrongAnswers,
    scriptSegments,
    scriptWords,
    sectionMajors,
    sectionSubsections,
    coreBoxes,
    phoneUploadTasks,
    selfCheckAttempts,
    localSelfCheckAttempts,
    desktopMicrophones,
    desktopApplications,
};

/// Every site in declaration order.
const QList<ListParseSite> &allListParseSites();

/// The enumerator's name ("scriptWords"), as diagnostics record it.
QString siteName(ListParseSite site);
/// The Korean name of what the list holds, as the user sees it on the banner.
QString siteLabel(ListParseSite site);
/// True when successive reads of the site add to its count (paged reads, inner lists) instead of replacing it.
bool siteAddsUp(ListParseSite site);
/// True for the lists read inside one item of another list (words of a script segment, …).
bool isNested(ListParseSite site);
/// The inner sites read inside the items of `site`; empty for every site but the three outer ones.
QList<ListParseSite> innerSites(ListParseSite site);

} // namespace tavoni
