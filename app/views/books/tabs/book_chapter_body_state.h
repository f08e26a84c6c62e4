#pragma once

#include "app/providers/book/book_data_providers.h"
#include "platform/state/subscription.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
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
    /// Each group as {anchorId, hasHeading, headingTitle, headingFirstPage, headingLastPage, blocks}; each block as
    /// {isFigure, md, figure}.
    Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
    /// Each line as {page, text}.
    Q_PROPERTY(QVariantList unreadableLines READ unreadableLines NOTIFY changed)

public:
    explicit BookChapterBodyState(QObject *parent = nullptr);
    ~BookChapterBodyState() override;

    QString bookId() const { return m_bookId; }
    void setBookId(const QString &bookId);
    int chapterNo() const { return m_chapterNo; }
    void setChapterNo(int chapterNo);
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    QVariantList groups() const { return m_groups; }
    QVariantList unreadableLines() const { return m_lines; }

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
    QVariantList m_groups;
    QVariantList m_lines;
};

} // namespace tavoni
