#pragma once

#include "app/providers/book/book_view_state.h"
#include "platform/state/family.h"
#include "platform/state/provider.h"
#include "platform/state/ref.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

/// One showing of a book: its visit state, and the nonce counter and opened flag that go with the visit.
class BookVisitNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")

public:
    using QObject::QObject;

    const BookVisitState &state() const { return m_state; }
    BookVisitState update(const BookVisitChange &change);
    /// 1 for the first call of a visit; chapter and page jumps draw from the one counter.
    int nextNonce() { return ++m_nonce; }
    /// True on the first call of the visit only, whichever tab asks: the book is recorded as opened once.
    Q_INVOKABLE bool claimOpened();

Q_SIGNALS:
    void stateChanged();

private:
    BookVisitState m_state;
    int m_nonce = 0;
    bool m_opened = false;
};

/// The view choice of every book opened in this run (kept for the whole run, also across sign-outs), and the
/// operations the book screens change the view and the visit with. A change that touches both changes the view
/// first.
class BookNavNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")

public:
    explicit BookNavNotifier(state::Ref ref);

    /// The book's view; the default one (glance, no chat, contents closed) for a book never changed.
    BookViewState of(const QString &bookId) const;

    Q_INVOKABLE void selectRead(const QString &bookId, tavoni::BookReadTab tab);
    Q_INVOKABLE void selectStudy(const QString &bookId);
    /// As `selectStudy`, keeping the way back.
    Q_INVOKABLE void forceStudy(const QString &bookId);
    Q_INVOKABLE void openToc(const QString &bookId);
    Q_INVOKABLE void closeToc(const QString &bookId);
    void jumpToChapter(const QString &bookId, int chapter, std::optional<int> headingIndex = std::nullopt);
    Q_INVOKABLE void closeChapter(const QString &bookId);
    void openSource(const QString &bookId, int page, BookReturnTarget target);
    Q_INVOKABLE void goBack(const QString &bookId);
    Q_INVOKABLE void consumeChapterJump(const QString &bookId, int nonce);
    Q_INVOKABLE void consumePageJump(const QString &bookId, int nonce);

Q_SIGNALS:
    /// Only the named book's view changed.
    void viewChanged(const QString &bookId);

private:
    void remember(const QString &bookId, const BookViewState &view);
    BookVisitNotifier *visit(const QString &bookId) const;
    void userChoice(const QString &bookId);

    state::Ref m_ref;
    QHash<QString, BookViewState> m_views;
};

extern const state::Provider<BookNavNotifier> bookNavProvider;
/// By book id; gone with the book screen, and with it the visit.
extern const state::Family<BookVisitNotifier, QString> bookVisitProvider;

} // namespace tavoni
