#pragma once

#include "app/providers/book/book_entry_state.h"
#include "app/providers/book/book_revision.h"
#include "app/providers/detail_entry/detail_entry_provider.h"
#include "platform/state/family.h"
#include "platform/state/ref.h"
#include "platform/state/subscription.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

class AuthStateSource;

/// Whether the book of one lecture id is known to exist, following the lecture's detail entry. Its first state is
/// derived from the entry at once; a change of the signed-in user starts it over at loading, where it stays until
/// the detail entry changes again. Each present state tells the image addresses the book's edition.
class BookEntryNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    Q_PROPERTY(tavoni::BookEntryState state READ state NOTIFY stateChanged)

public:
    /// `auth` may be null (no session yet): then the user never changes.
    BookEntryNotifier(state::Ref ref, AuthStateSource *auth, QString lectureId);

    const BookEntryState &state() const { return m_state; }

Q_SIGNALS:
    void stateChanged();

private:
    void follow(const DetailEntry &entry);
    void noteEdition();
    void publish(const BookEntryState &state);
    void listenToEntry();

    state::Ref m_ref;
    QString m_lectureId;
    state::Listener<DetailEntryNotifier> m_entry;
    QMetaObject::Connection m_entryChanged;
    BookEntryState m_state;
};

/// The book's revision while its entry is present; tells only when it changes by value.
class BookRevisionNotifier : public QObject
{
    Q_OBJECT

public:
    BookRevisionNotifier(BookEntryNotifier &entry);

    const std::optional<BookRevision> &revision() const { return m_revision; }

Q_SIGNALS:
    void revisionChanged();

private:
    std::optional<BookRevision> m_revision;
};

/// The present lecture's page count; 0 when it has none or the entry is not present.
class BookPageCountNotifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int pageCount READ pageCount NOTIFY pageCountChanged)

public:
    BookPageCountNotifier(BookEntryNotifier &entry);

    int pageCount() const { return m_pageCount; }

Q_SIGNALS:
    void pageCountChanged();

private:
    int m_pageCount = 0;
};

/// By lecture id; disposed with the last screen or provider that watches them.
extern const state::Family<BookEntryNotifier, QString> bookEntryProvider;
extern const state::Family<BookRevisionNotifier, QString> bookRevisionProvider;
extern const state::Family<BookPageCountNotifier, QString> bookPageCountProvider;

} // namespace tavoni
