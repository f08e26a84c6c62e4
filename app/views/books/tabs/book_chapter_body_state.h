#pragma once

#include "app/providers/book/book_data_providers.h"
#include "app/views/books/tabs/book_block_rows.h"
#include "platform/state/subscription.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// The notes of one chapter as its page draws them: loading, failed, or the block groups (see `groupBookBlocks`)
/// and the lines of the chapter's unreadable pages. Blank texts and figures the chapter does not have are left out.
class BookChapterBodyState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString bookId READ bookId WRITE setBookId NOTIFY inputChanged)
    Q_PROPERTY(int chapterNo READ chapterNo WRITE setChapterNo NOTIFY inputChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    /// Failed, or loaded without notes to show.
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    /// The block groups, one `group` (a bookBlockGroupRow) per row.
    Q_PROPERTY(QAbstractItemModel *groups READ groups CONSTANT)
    /// The lines of unreadable pages, one `line` (an unreadablePageLine) per row.
    Q_PROPERTY(QAbstractItemModel *unreadableLines READ unreadableLines CONSTANT)

public:
    explicit BookChapterBodyState(QObject *parent = nullptr);
    ~BookChapterBodyState() override;

    QString bookId() const { return m_bookId; }
    void setBookId(const QString &bookId);
    int chapterNo() const { return m_chapterNo; }
    void setChapterNo(int chapterNo);
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    QAbstractItemModel *groups() { return &m_groups; }
    QAbstractItemModel *unreadableLines() { return &m_lines; }

    /// The banner's retry: loads the chapter again.
    Q_INVOKABLE void retry();

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void inputChanged();
    void changed();

private:
    void listen();
    void connectAll();
    void rebuild();

    QString m_bookId;
    int m_chapterNo = 0;
    bool m_complete = false;
    state::Listener<BookChapterLoad> m_chapter;
    state::Listener<BookManifestLoad> m_manifest;
    state::Listener<BookPagesNotifier> m_pages;
    std::vector<QMetaObject::Connection> m_connections;
    bool m_loading = true;
    bool m_failed = false;
    ValueListModel<BookBlockGroupRow> m_groups { "group" };
    ValueListModel<UnreadablePageLine> m_lines { "line" };
};

} // namespace tavoni
