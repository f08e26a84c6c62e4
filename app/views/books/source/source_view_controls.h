#pragma once

#include "app/models/book/book_manifest.h"
#include "app/providers/book/book_data_providers.h"
#include "app/providers/book/book_view_state.h"
#include "app/views/books/tabs/book_chapter_list_model.h"
#include "app/views/detail/tabs/reading_tab_controller.h"
#include "platform/state/subscription.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

Q_MOC_INCLUDE("app/views/books/source/source_pages_layout.h")

namespace tavoni {

class BookNavNotifier;
class BookViewNotifier;
class SourcePagesLayout;

/// The page a pick in a book's contents leads to: the chapter's first page, or that of section `sectionIndex`
/// (-1 for none); none for a chapter the book lacks or a section without a page.
std::optional<int> bookTocPage(const QList<BookChapter> &chapters, int chapterNo, int sectionIndex);

/// What sits over a book's source pages: the button back to where a page was opened from, the contents drawer and
/// its picks, and the zoom keys, which act only while the pages are what the reader looks at. `lectureId` is the
/// book's id; the view hands in its item as `tab`, whether it reads inside the wide column and whether the screen
/// shows its chat beside it.
class SourceViewControls : public tavoni::ReadingTabController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool wideReading READ wideReading WRITE setWideReading NOTIFY shownChanged)
    /// The screen's wide layout with its side pane open.
    Q_PROPERTY(bool wideOpen READ wideOpen WRITE setWideOpen NOTIFY shownChanged)
    Q_PROPERTY(tavoni::SourcePagesLayout *pagesLayout MEMBER m_layout NOTIFY pagesLayoutChanged)
    Q_PROPERTY(bool returnShown READ returnShown NOTIFY shownChanged)
    Q_PROPERTY(QString returnText READ returnText NOTIFY shownChanged)
    /// The manifest has loaded: the contents drawer is offered.
    Q_PROPERTY(bool hasChapters READ hasChapters NOTIFY chaptersChanged)
    Q_PROPERTY(QAbstractItemModel *chapters READ chaptersModel CONSTANT)
    Q_PROPERTY(bool tocOpen READ tocOpen NOTIFY shownChanged)
    /// The drawer was open once: its panel is built from then on.
    Q_PROPERTY(bool tocBuilt READ tocBuilt NOTIFY shownChanged)

public:
    explicit SourceViewControls(QObject *parent = nullptr);
    ~SourceViewControls() override;

    bool wideReading() const { return m_wideReading; }
    void setWideReading(bool wide);
    bool wideOpen() const { return m_wideOpen; }
    void setWideOpen(bool open);
    bool returnShown() const;
    QString returnText() const;
    bool hasChapters() const { return m_hasChapters; }
    QAbstractItemModel *chaptersModel() { return &m_chapters; }
    bool tocOpen() const;
    bool tocBuilt() const { return m_tocBuilt; }
    /// The pages are in front: shown, their page on top, the source tab chosen and not covered by the chat pane.
    bool pagesInFront() const;

    /// The return button: back to the tab (or the chat) that opened the page, or off the screen.
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void closeToc();
    /// A pick in the drawer: the chapter (section -1) or a section.
    Q_INVOKABLE void pickToc(int chapterNo, int sectionIndex);

    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void shownChanged();
    void chaptersChanged();
    void pagesLayoutChanged();
    /// Show page `page` at the top.
    void pageChosen(int page);
    /// A zoom key asks for `zoom` around the middle of the view.
    void zoomKey(double zoom);

private:
    void attach(state::Container &run) override;
    void listenLecture() override;
    void connectAll() override;
    void lectureReplaced() override;
    void rebuild();
    std::optional<BookReturnTarget> target() const;

    QPointer<BookNavNotifier> m_nav;
    QPointer<SourcePagesLayout> m_layout;
    state::Listener<BookViewNotifier> m_view;
    state::Listener<BookManifestLoad> m_manifest;
    BookChapterListModel m_chapters;
    bool m_wideReading = false;
    bool m_wideOpen = false;
    bool m_hasChapters = false;
    bool m_tocBuilt = false;
};

} // namespace tavoni
