#pragma once

#include "platform/state/subscription.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

class BookPagesNotifier;

namespace book_page_format {
Q_NAMESPACE
QML_NAMED_ELEMENT(BookPageFormat)
/// How a page text reads: "p.12", a chapter's head "(p.12~)", or a section's head "(p.12~15)".
enum class BookPageFormat {
    display,
    chapterHead,
    sectionHead,
    // QML reads only keys that start upper-case.
    Display = display,
    ChapterHead = chapterHead,
    SectionHead = sectionHead
};
Q_ENUM_NS(BookPageFormat)
} // namespace book_page_format

using book_page_format::BookPageFormat;

/// The printed label of one PDF page of a book (and of a last page, for a section's head) as a short text. It
/// follows the book's page table but changes only when the labels it shows change, so a reloaded manifest does not
/// redraw every page text.
class BookPageLabel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString bookId READ bookId WRITE setBookId NOTIFY inputChanged)
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY inputChanged)
    /// A section's last page; 0 for none.
    Q_PROPERTY(int lastPage READ lastPage WRITE setLastPage NOTIFY inputChanged)
    /// A BookPageFormat.
    Q_PROPERTY(int format READ formatValue WRITE setFormatValue NOTIFY inputChanged)
    /// Empty when the label does not read as a page.
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    explicit BookPageLabel(QObject *parent = nullptr);
    ~BookPageLabel() override;

    QString bookId() const { return m_bookId; }
    void setBookId(const QString &bookId);
    int page() const { return m_page; }
    void setPage(int page);
    int lastPage() const { return m_lastPage; }
    void setLastPage(int page);
    int formatValue() const { return int(m_format); }
    void setFormatValue(int format);
    QString text() const { return m_text; }

    /// The text of `first` (and `last`) labels in `format`; none when it does not read as a page.
    static std::optional<QString> format(
        BookPageFormat format, const std::optional<QString> &first, const std::optional<QString> &last);

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void inputChanged();
    void textChanged();

private:
    void listen();
    void takeLabels();

    QString m_bookId;
    int m_page = 0;
    int m_lastPage = 0;
    BookPageFormat m_format = BookPageFormat::display;
    bool m_complete = false;
    state::Listener<BookPagesNotifier> m_pages;
    QMetaObject::Connection m_tableChanged;
    std::optional<std::pair<std::optional<QString>, std::optional<QString>>> m_labels;
    QString m_text;
};

} // namespace tavoni
