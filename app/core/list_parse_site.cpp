/*
 * Answers questions about list sites from one constant table. The enumerator's number is the row
 * index, so the table must follow the enum exactly, which the static assertions check while
 * compiling. Nesting is stored once, in the inner site's row, and both isNested and innerSites
 * derive from it.
 */
#include "app/core/list_parse_site.h"

#include <iterator>

namespace tavoni {

namespace {

// A new site needs an enumerator and a row at the same position.
struct SiteInfo
{
    ListParseSite site;
    const char *name;
    // Need not be unique: several sites share a label, and the ledger sums their counts under it.
    const char *label;
    // Not the same as being nested: the initialSync sites and allChats add up too, although they
    // are outer sites.
    bool addsUp;
    // The outer site of an inner one; the site itself otherwise.
    ListParseSite outer;
};

using S = ListParseSite;

// One row per site, in declaration order.
constexpr SiteInfo siteTable[] = {
    { S::folders, "folders", "폴더", false, S::folders },
    { S::lectures, "lectures", "강의", false, S::lectures },
    { S::archivedLectures, "archivedLectures", "휴지통 강의", false, S::archivedLectures },
    { S::initialSyncCategories, "initialSyncCategories", "카테고리", true, S::initialSyncCategories },
    { S::initialSyncFolders, "initialSyncFolders", "폴더", true, S::initialSyncFolders },
    { S::initialSyncLectures, "initialSyncLectures", "강의", true, S::initialSyncLectures },
    { S::chatHistory, "chatHistory", "지난 대화", false, S::chatHistory },
    { S::lectureChats, "lectureChats", "채팅", false, S::lectureChats },
    { S::allChats, "allChats", "채팅", true, S::allChats },
    { S::unifiedChats, "unifiedChats", "통합 채팅", false, S::unifiedChats },
    { S::trashedChats, "trashedChats", "휴지통 채팅", false, S::trashedChats },
    { S::quizSessions, "quizSessions", "퀴즈", false, S::quizSessions },
    { S::quizSessionItems, "quizSessionItems", "퀴즈 문항", true, S::quizSessions },
    { S::quizQuestions, "quizQuestions", "퀴즈 문항", false, S::quizQuestions },
    { S::wrongAnswers, "wrongAnswers", "오답", false, S::wrongAnswers },
    { S::localQuizSessions, "localQuizSessions", "퀴즈", false, S::localQuizSessions },
    { S::localWrongAnswers, "localWrongAnswers", "오답", false, S::localWrongAnswers },
    { S::scriptSegments, "scriptSegments", "대본 문장", false, S::scriptSegments },
    { S::scriptWords, "scriptWords", "단어 시각", true, S::scriptSegments },
    { S::sectionMajors, "sectionMajors", "목차 항목", false, S::sectionMajors },
    { S::sectionSubsections, "sectionSubsections", "목차 소항목", true, S::sectionMajors },
    { S::coreBoxes, "coreBoxes", "핵심 박스", false, S::coreBoxes },
    { S::phoneUploadTasks, "phoneUploadTasks", "휴대폰 전송", false, S::phoneUploadTasks },
    { S::selfCheckAttempts, "selfCheckAttempts", "스스로 점검 풀이 기록", false, S::selfCheckAttempts },
    { S::localSelfCheckAttempts, "localSelfCheckAttempts", "스스로 점검 풀이 기록", false, S::localSelfCheckAttempts },
    { S::desktopMicrophones, "desktopMicrophones", "녹음 마이크", false, S::desktopMicrophones },
    { S::desktopApplications, "desktopApplications", "녹음 앱", false, S::desktopApplications },
};

// Indexes without a range check, so the site must be a declared enumerator.
const SiteInfo &info(ListParseSite site)
{
    return siteTable[static_cast<int>(site)];
}

// Compares the row count with the last enumerator, so desktopApplications has to be replaced here
// when another site is declared after it.
static_assert(std::size(siteTable) == static_cast<std::size_t>(ListParseSite::desktopApplications) + 1);

// The size check alone would miss two swapped rows, which would give each site the other's name,
// label and rules.
constexpr bool tableFollowsDeclarationOrder()
{
    for (std::size_t i = 0; i < std::size(siteTable); ++i) {
        if (static_cast<std::size_t>(siteTable[i].site) != i)
            return false;
    }
    return true;
}
static_assert(tableFollowsDeclarationOrder());

} // namespace

const QList<ListParseSite> &allListParseSites()
{
    // Built once, on the first call; later calls return a reference to the same list.
    static const QList<ListParseSite> sites = [] {
        QList<ListParseSite> list;
        for (const SiteInfo &row : siteTable)
            list.append(row.site);
        return list;
    }();
    return sites;
}

QString siteName(ListParseSite site)
{
    return QString::fromLatin1(info(site).name);
}

QString siteLabel(ListParseSite site)
{
    // The labels are Korean and need UTF-8, while the names are plain ASCII.
    return QString::fromUtf8(info(site).label);
}

bool siteAddsUp(ListParseSite site)
{
    return info(site).addsUp;
}

bool isNested(ListParseSite site)
{
    return info(site).outer != site;
}

// Finds the rows that point to this site: scriptSegments gives scriptWords, and quizSessions gives
// quizSessionItems. The second test leaves out the site's own row, because an outer site points to
// itself. Nesting is one level deep, so an inner site gives an empty list.
QList<ListParseSite> innerSites(ListParseSite site)
{
    QList<ListParseSite> inner;
    for (const SiteInfo &row : siteTable) {
        if (row.outer == site && row.site != site)
            inner.append(row.site);
    }
    return inner;
}

} // namespace tavoni
