#pragma once

#include "app/models/book/book_manifest.h"
#include "app/providers/book/book_data_providers.h"
#include "app/providers/book/book_view_provider.h"
#include "app/views/books/tabs/book_chapter_list_model.h"
#include "app/views/books/tabs/book_retry_poll.h"
#include "app/views/detail/tabs/reading_tab_controller.h"
#include "platform/state/subscription.h"

#include <QHash>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

Q_MOC_INCLUDE("app/views/detail/tabs/subtopic_flash_state.h")
Q_MOC_INCLUDE("app/widgets/markdown/book_page_links.h")

namespace tavoni {

class ArrivalPlacer;
class BookNavNotifier;
class BookPageLinks;
class SubtopicFlashState;

namespace book_notes_body {
Q_NAMESPACE
QML_NAMED_ELEMENT(BookNotesBody)
/// What the notes tab shows: the chapters loading, failed to load, none yet, or the chapter list (and pages).
enum class BookNotesBody {
    loading,
    failed,
    empty,
    chapters,
    // QML reads only keys that start upper-case.
    Loading = loading,
    Failed = failed,
    Empty = empty,
    Chapters = chapters
};
Q_ENUM_NS(BookNotesBody)
} // namespace book_notes_body

using book_notes_body::BookNotesBody;

/// The state of a book's notes tab: the chapter list, the chapter page the book's visit shows, the jumps to a
/// chapter (acted on once per nonce, after the frame), the retry of a failed chapter and the manifest's reload every
/// 20 seconds while a chapter is made again. `lectureId` is the book's id; the tab hands in its item and its list.
class BookNotesController : public tavoni::ReadingTabController
{
    Q_OBJECT
    QML_ELEMENT
    /// A BookNotesBody.
    Q_PROPERTY(int body READ bodyValue NOTIFY bodyChanged)
    Q_PROPERTY(QAbstractItemModel *chapters READ chaptersModel CONSTANT)
    /// The row of the chapter whose page is built; -1 for none.
    Q_PROPERTY(int shownIndex READ shownIndex NOTIFY viewChanged)
    /// Its chapter number; -1 for none.
    Q_PROPERTY(int shownChapter READ shownChapter NOTIFY viewChanged)
    /// A chapter page is open over the list.
    Q_PROPERTY(bool pageOpen READ pageOpen NOTIFY viewChanged)
    /// Moving between chapter pages slides.
    Q_PROPERTY(bool slides READ slides NOTIFY viewChanged)
    Q_PROPERTY(bool tocOpen READ tocOpen NOTIFY viewChanged)
    /// The contents drawer was opened once: its panel is built from then on.
    Q_PROPERTY(bool tocBuilt READ tocBuilt NOTIFY viewChanged)
    /// Changes whenever a chapter's data does, for what reads `chapterData`.
    Q_PROPERTY(int revision READ revision NOTIFY chaptersChanged)
    Q_PROPERTY(tavoni::SubtopicFlashState *flash READ flash CONSTANT)

public:
    explicit BookNotesController(QObject *parent = nullptr);
    ~BookNotesController() override;

    BookNotesBody body() const { return m_body; }
    int bodyValue() const { return int(m_body); }
    QAbstractItemModel *chaptersModel() { return &m_chapters; }
    const QList<BookChapter> &chapters() const { return m_chapters.chapters(); }
    int shownIndex() const { return m_shownIndex; }
    int shownChapter() const { return m_shownIndex >= 0 ? chapters()[m_shownIndex].chapterNo : -1; }
    bool pageOpen() const { return m_pageOpen; }
    bool slides() const { return m_slides; }
    bool tocOpen() const { return m_tocOpen; }
    bool tocBuilt() const { return m_tocBuilt; }
    int revision() const { return m_revision; }
    SubtopicFlashState *flash() const { return m_flash; }
    bool polling() const { return m_poll.running(); }

    /// Chapter `chapterNo`'s row with `previousNo`/`previousTitle` and `nextNo`/`nextTitle` (0 and empty for none).
    Q_INVOKABLE QVariantMap chapterData(int chapterNo) const;
    /// The page links of texts of chapter `chapterNo`: a page opens with that chapter's title to return to.
    Q_INVOKABLE tavoni::BookPageLinks *linksFor(int chapterNo);
    /// Opens chapter `chapterNo`'s page at its top (cards, previous and next).
    Q_INVOKABLE void enterChapter(int chapterNo);
    /// A pick in the contents: the chapter, at section `sectionIndex` (-1 for its top).
    Q_INVOKABLE void pickToc(int chapterNo, int sectionIndex);
    Q_INVOKABLE void closeToc();
    /// "다시 정리" of a failed chapter.
    Q_INVOKABLE void retryChapter(int chapterNo);
    /// Shows PDF page `page` with the title of chapter `chapterNo` to return to.
    Q_INVOKABLE void openPage(int page, int chapterNo);
    /// The full-area error's retry.
    Q_INVOKABLE void reloadManifest();
    /// A scroll by hand of a chapter page.
    Q_INVOKABLE void cancelPlacement();
    /// A second tap on the notes tab: the chapter list back to its top (the screen closes an open chapter).
    Q_INVOKABLE void goToTop();

Q_SIGNALS:
    void bodyChanged();
    void viewChanged();
    void chaptersChanged();

private:
    void attach(state::Container &run) override;
    void listenLecture() override;
    void connectAll() override;
    void lectureReplaced() override;
    void rebuild();
    void takeJump();
    void doJump(const BookChapterJump &jump);
    void updateLinks();
    QString titleOf(int chapterNo) const;

    SubtopicFlashState *m_flash;
    ArrivalPlacer *m_placer = nullptr;
    BookRetryPoll m_poll;
    state::Listener<BookManifestLoad> m_manifest;
    state::Listener<BookViewNotifier> m_view;
    state::Listener<BookPagesNotifier> m_pages;
    QPointer<BookNavNotifier> m_nav;

    BookNotesBody m_body = BookNotesBody::loading;
    BookChapterListModel m_chapters;
    bool m_hasList = false;
    int m_shownIndex = -1;
    bool m_pageOpen = false;
    bool m_slides = false;
    bool m_tocOpen = false;
    bool m_tocBuilt = false;
    int m_revision = 0;
    std::optional<int> m_actedNonce;
    QHash<int, BookPageLinks *> m_links;
};

} // namespace tavoni
