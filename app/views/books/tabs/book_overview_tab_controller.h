#pragma once

#include "app/models/book/book_manifest.h"
#include "app/models/book/book_overview.h"
#include "app/providers/book/book_data_providers.h"
#include "app/providers/book/book_view_provider.h"
#include "app/views/detail/tabs/reading_tab_controller.h"
#include "platform/state/subscription.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

Q_MOC_INCLUDE("app/widgets/markdown/book_page_links.h")

namespace tavoni {

class BookNavNotifier;
class BookPageLinks;

/// What the two tabs drawn from a book's overview share: the manifest, the overview, the page table and the book's
/// view, listened to for the tab's book; the page links of their texts, which open a page with the tab to return
/// to; and the retries. What was loaded stays while it loads again, so a reload does not blank the tab.
class BookOverviewTabController : public tavoni::ReadingTabController
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(tavoni::BookPageLinks *pageLinks READ pageLinks CONSTANT)

public:
    ~BookOverviewTabController() override;

    BookPageLinks *pageLinks() const { return m_links; }

    /// Shows PDF page `page`, returning to this tab.
    Q_INVOKABLE void openPage(int page);

protected:
    /// `returnLabel` names this tab on the source tab's return button.
    BookOverviewTabController(QString returnLabel, BookReadTab readTab, QObject *parent);

    /// Builds what the tab shows from the state below; run on every change of it.
    virtual void rebuild() = 0;

    /// The chapter list; none until a manifest came.
    const std::optional<QList<BookChapter>> &chapterList() const { return m_chapters; }
    bool manifestFailed() const;
    /// The overview: none until it came, then the overview or none for a book without one; none again when the
    /// last load failed.
    const std::optional<std::optional<BookOverview>> &overview() const { return m_overview; }
    bool overviewFailed() const;
    BookScreenState viewState() const;
    BookNavNotifier *nav() const { return m_nav; }
    void reloadManifest();
    void reloadOverview();

private:
    void attach(state::Container &run) override;
    void listenLecture() override;
    void connectAll() override;
    void lectureReplaced() override;
    void update();

    QString m_returnLabel;
    BookReadTab m_readTab;
    BookPageLinks *m_links;
    QPointer<BookNavNotifier> m_nav;
    state::Listener<BookManifestLoad> m_manifest;
    state::Listener<BookOverviewLoad> m_overviewLoad;
    state::Listener<BookViewNotifier> m_view;
    state::Listener<BookPagesNotifier> m_pages;
    std::optional<QList<BookChapter>> m_chapters;
    std::optional<std::optional<BookOverview>> m_overview;
};

} // namespace tavoni
