/*
 * Holds the rules that turn a book's remembered view, its visit and its key points into what the
 * screen shows. The functions work on values only and keep no state, so equal inputs give equal
 * results. The contents panel rule is applied twice: when a view is made, and again when the view
 * is resolved against the available key points. The return button's Korean label is built here
 * too.
 */
#include "app/providers/book/book_view_state.h"

namespace tavoni {

namespace {

bool hasContents(BookReadTab tab)
{
    return tab == BookReadTab::keyPoints || tab == BookReadTab::notes || tab == BookReadTab::source;
}

// An empty `given` means keep the old value, which is why emptying a field needs a flag of its
// own.
template<class T> std::optional<T> changed(bool clear, const std::optional<T> &given, const std::optional<T> &old)
{
    if (clear)
        return std::nullopt;
    return given ? given : old;
}

} // namespace

BookViewState::BookViewState(BookReadTab readTab, bool onStudy, bool tocOpen)
    : m_readTab(readTab)
    , m_onStudy(onStudy)
    , m_tocOpen(tocOpen && !onStudy && hasContents(readTab))
{
}

BookViewState BookViewState::copyWith(
    std::optional<BookReadTab> readTab, std::optional<bool> onStudy, std::optional<bool> tocOpen) const
{
    // Going through the constructor applies the panel rule again: notes with the panel open,
    // copied to glance, comes out closed, and a later copy back to notes does not reopen it.
    return BookViewState(readTab.value_or(m_readTab), onStudy.value_or(m_onStudy), tocOpen.value_or(m_tocOpen));
}

QString BookReturnTarget::buttonText() const
{
    return returnButtonLabel(label);
}

BookVisitState BookVisitState::copyWith(const BookVisitChange &change) const
{
    BookVisitState next;
    next.returnTo = changed(change.clearReturn, change.returnTo, returnTo);
    next.chapterJump = changed(change.clearChapterJump, change.chapterJump, chapterJump);
    next.pageJump = changed(change.clearPageJump, change.pageJump, pageJump);
    next.openChapter = changed(change.clearOpenChapter, change.openChapter, openChapter);
    // Passes a fixed false because this field has no clear flag: it can be replaced but not
    // emptied.
    next.shownChapter = changed(false, change.shownChapter, shownChapter);
    return next;
}

BookScreenState bookScreenStateOf(const BookViewState &view, const BookVisitState &visit, bool keyPointsAvailable)
{
    BookScreenState state;
    // The remembered view keeps the key points tab, so it comes back once key points are there again.
    state.readTab
        = view.readTab() == BookReadTab::keyPoints && !keyPointsAvailable ? BookReadTab::glance : view.readTab();
    state.onStudy = view.onStudy();
    // Tests the resolved tab, not the remembered one. A view on key points with the panel open
    // shows glance with it closed while key points are absent; the view itself is unchanged, so
    // both return later.
    state.tocOpen = view.tocOpen() && !view.onStudy() && hasContents(state.readTab);
    state.visit = visit;
    return state;
}

QList<BookReadTab> bookReadTabs(bool keyPointsAvailable)
{
    QList<BookReadTab> tabs { BookReadTab::glance, BookReadTab::keyPoints, BookReadTab::notes, BookReadTab::source };
    if (!keyPointsAvailable)
        tabs.removeOne(BookReadTab::keyPoints);
    return tabs;
}

QList<BookPhonePill> bookPhonePills(bool keyPointsAvailable)
{
    QList<BookPhonePill> pills { BookPhonePill::glance, BookPhonePill::keyPoints, BookPhonePill::notes,
        BookPhonePill::source, BookPhonePill::chat };
    if (!keyPointsAvailable)
        pills.removeOne(BookPhonePill::keyPoints);
    return pills;
}

BookPhonePill bookPhonePill(const BookScreenState &state)
{
    // The first four pills stand for the read tab of the same position.
    return state.onStudy ? BookPhonePill::chat : BookPhonePill(int(state.readTab));
}

QString returnButtonLabel(const QString &label)
{
    const QString trimmed = label.trimmed();
    // Also guarantees that the text has a last character to read below.
    if (trimmed.isEmpty())
        return QStringLiteral("돌아가기");
    // A whole character: a label may end outside the basic plane.
    const char32_t last = trimmed.toUcs4().constLast();
    // Stays for a label that ends in anything but a Hangul syllable, such as a digit or Latin
    // letter, whose sound is not worked out here.
    QString particle = QStringLiteral("(으)로");
    if (last >= 0xAC00 && last <= 0xD7A3) {
        // Precomposed syllables come in runs of 28, one for each final consonant, with none first.
        // 트 is at offset 9912, remainder 0, and 울 at 6840, remainder 8, so both take 로; 강 is at
        // 21, remainder 21, and takes 으로.
        const int finalConsonant = int(last - 0xAC00) % 28;
        // No final consonant, or a final ㄹ, takes 로.
        particle = finalConsonant == 0 || finalConsonant == 8 ? QStringLiteral("로") : QStringLiteral("으로");
    }
    return trimmed + particle + QStringLiteral(" 돌아가기");
}

} // namespace tavoni
