#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace tavoni {

namespace state {
class Container;
}

class BookUrlSource;
class FrameScheduler;

namespace book_image_status {
Q_NAMESPACE
QML_NAMED_ELEMENT(BookImageStatus)
/// Where an image of a book stands: loading, shown, or failed to load.
enum class BookImageStatus {
    loading,
    ready,
    failed,
    // QML reads only keys that start upper-case.
    Loading = loading,
    Ready = ready,
    Failed = failed
};
Q_ENUM_NS(BookImageStatus)
} // namespace book_image_status

using book_image_status::BookImageStatus;

/// What a page tile and a figure view share: the book, a retry count that makes their images new addresses, the
/// run that serves them and the frames their updates wait for. Their updates are applied after the frame in which
/// an image reported, never while it is being laid out, and not at all once the view is gone.
class BookImageState : public QQuickItem
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString bookId READ bookId WRITE setBookId NOTIFY bookIdChanged)
    Q_PROPERTY(int retry READ retry NOTIFY retryChanged)

public:
    QString bookId() const { return m_bookId; }
    void setBookId(const QString &bookId);
    int retry() const { return m_retry; }

Q_SIGNALS:
    void bookIdChanged();
    void retryChanged();

protected:
    explicit BookImageState(QQuickItem *parent);

    void componentComplete() override;
    /// Runs `step` after the next frame, while this view lives; at once without a run (no frames to wait for).
    void afterFrame(std::function<void()> step);
    /// The book's addresses, or null outside a run. Held while used: a disposed registry keeps no source it hands out.
    std::shared_ptr<BookUrlSource> urls() const;
    /// Counts one more retry: the images come back under new addresses.
    void bumpRetry();
    virtual void bookReplaced() { }

private:
    QString m_bookId;
    int m_retry = 0;
    QPointer<state::Container> m_run;
    FrameScheduler *m_frames = nullptr;
};

} // namespace tavoni
