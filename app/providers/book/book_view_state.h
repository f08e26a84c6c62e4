#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

namespace book_view_enums {
Q_NAMESPACE
QML_NAMED_ELEMENT(BookView)

/// The reading tabs of a book, in the order the tab bar lists them.
enum class BookReadTab {
    glance,
    keyPoints,
    notes,
    source,
    // QML reads only keys that start upper-case.
    Glance = glance,
    KeyPoints = keyPoints,
    Notes = notes,
    Source = source
};
Q_ENUM_NS(BookReadTab)

/// The phone's pills: the four reading tabs by position, then the chat.
enum class BookPhonePill { glance, keyPoints, notes, source, chat };
Q_ENUM_NS(BookPhonePill)

/// Whether the book has key points; unknown while its manifest or overview loads.
enum class BookKeyPointsAvailability { unknown, present, absent };
Q_ENUM_NS(BookKeyPointsAvailability)

} // namespace book_view_enums

using book_view_enums::BookKeyPointsAvailability;
using book_view_enums::BookPhonePill;
using book_view_enums::BookReadTab;

/// The reading tab, chat selection and contents panel a book was left with. Every value keeps the panel closed on
/// the glance tab and while the chat is selected, however it was made.
class BookViewState
{
public:
    BookViewState() = default;
    BookViewState(BookReadTab readTab, bool onStudy, bool tocOpen);

    BookReadTab readTab() const { return m_readTab; }
    bool onStudy() const { return m_onStudy; }
    bool tocOpen() const { return m_tocOpen; }

    BookViewState copyWith(std::optional<BookReadTab> readTab, std::optional<bool> onStudy = std::nullopt,
        std::optional<bool> tocOpen = std::nullopt) const;

    bool operator==(const BookViewState &) const = default;

private:
    BookReadTab m_readTab = BookReadTab::glance;
    bool m_onStudy = false;
    bool m_tocOpen = false;
};

/// Where the return button of the source pages leads.
struct BookReturnTarget
{
    Q_GADGET
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    /// `returnButtonLabel` of the label.
    Q_PROPERTY(QString buttonText READ buttonText CONSTANT)
    Q_PROPERTY(bool leavesScreen MEMBER leavesScreen CONSTANT)

public:
    QString label;
    BookReadTab readTab = BookReadTab::glance;
    bool onStudy = false;
    /// Going back leaves the book screen instead of restoring a tab.
    bool leavesScreen = false;

    QString buttonText() const;
    bool operator==(const BookReturnTarget &) const = default;
};

/// A pending request for the notes tab to scroll to a chapter heading; none for the chapter's top.
struct BookChapterJump
{
    Q_GADGET
    Q_PROPERTY(int chapter MEMBER chapter CONSTANT)
    /// -1 for the top of the chapter.
    Q_PROPERTY(int headingIndex READ headingIndexValue CONSTANT)
    Q_PROPERTY(int nonce MEMBER nonce CONSTANT)

public:
    int chapter = 0;
    std::optional<int> headingIndex;
    int nonce = 0;

    int headingIndexValue() const { return headingIndex.value_or(-1); }
    bool operator==(const BookChapterJump &) const = default;
};

/// A pending request for the source pages to show a PDF page.
struct BookPageJump
{
    Q_GADGET
    Q_PROPERTY(int page MEMBER page CONSTANT)
    Q_PROPERTY(int nonce MEMBER nonce CONSTANT)

public:
    int page = 0;
    int nonce = 0;

    bool operator==(const BookPageJump &) const = default;
};

/// What changes in a visit: a set clear flag wins over a given value, which wins over the old one.
struct BookVisitChange
{
    std::optional<BookReturnTarget> returnTo;
    std::optional<BookChapterJump> chapterJump;
    std::optional<BookPageJump> pageJump;
    std::optional<int> openChapter;
    std::optional<int> shownChapter;
    bool clearReturn = false;
    bool clearChapterJump = false;
    bool clearPageJump = false;
    bool clearOpenChapter = false;
};

/// One showing of a book: where the source pages return to, pending jumps and the open chapter. Empty at the start
/// of every visit.
struct BookVisitState
{
    std::optional<BookReturnTarget> returnTo;
    std::optional<BookChapterJump> chapterJump;
    std::optional<BookPageJump> pageJump;
    /// The chapter whose page is open in the notes tab; none shows the chapter list.
    std::optional<int> openChapter;
    /// The chapter page the notes tab keeps built; never cleared in a visit, so a closed page can slide away.
    std::optional<int> shownChapter;

    BookVisitState copyWith(const BookVisitChange &change) const;
    bool operator==(const BookVisitState &) const = default;
};

/// What the book screen shows: the remembered view as key points allow it, and the visit.
struct BookScreenState
{
    BookReadTab readTab = BookReadTab::glance;
    bool onStudy = false;
    bool tocOpen = false;
    BookVisitState visit;

    bool operator==(const BookScreenState &) const = default;
};

/// Key points count as available unless they are known to be absent, so the tab is offered while the book loads.
inline bool keyPointsAvailable(BookKeyPointsAvailability availability)
{
    return availability != BookKeyPointsAvailability::absent;
}

BookScreenState bookScreenStateOf(const BookViewState &view, const BookVisitState &visit, bool keyPointsAvailable);
QList<BookReadTab> bookReadTabs(bool keyPointsAvailable);
QList<BookPhonePill> bookPhonePills(bool keyPointsAvailable);
BookPhonePill bookPhonePill(const BookScreenState &state);
/// "<label>(으)로 돌아가기" with the particle the label's last syllable takes; "돌아가기" for a blank label.
QString returnButtonLabel(const QString &label);

} // namespace tavoni

Q_DECLARE_METATYPE(tavoni::BookReturnTarget)
Q_DECLARE_METATYPE(tavoni::BookChapterJump)
Q_DECLARE_METATYPE(tavoni::BookPageJump)
