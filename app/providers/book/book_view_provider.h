#pragma once

#include "app/providers/book/book_data_providers.h"
#include "app/providers/book/book_nav_notifier.h"
#include "app/providers/book/book_tab_list_model.h"
#include "app/providers/book/book_view_state.h"
#include "platform/state/family.h"
#include "platform/state/ref.h"
#include "platform/state/subscription.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// Whether the book has key points, from its manifest (two chapters at least) and its overview (a part with
/// text). While the overview loads or when it failed they count as present, so the tab is not taken away.
class BookKeyPointsNotifier : public QObject
{
    Q_OBJECT

public:
    /// An availability only `setAvailability` changes (tests).
    BookKeyPointsNotifier(state::Ref ref, BookKeyPointsAvailability availability);
    BookKeyPointsNotifier(state::Ref ref, QString lectureId);

    BookKeyPointsAvailability availability() const { return m_availability; }
    void setAvailability(BookKeyPointsAvailability availability);

Q_SIGNALS:
    void availabilityChanged();

private:
    void followManifest();
    void update();

    state::Ref m_ref;
    QString m_lectureId;
    state::Listener<BookManifestLoad> m_manifest;
    state::Listener<BookOverviewLoad> m_overview;
    QMetaObject::Connection m_manifestChanged;
    QMetaObject::Connection m_overviewChanged;
    BookKeyPointsAvailability m_availability = BookKeyPointsAvailability::unknown;
};

/// What one book's screen shows, for QML: the view part changes with the book's view choice and the key points,
/// the visit part with the visit, the lists with the key points. A change to another book's view does not reach it.
class BookViewNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    // Ints for QML (`BookView.Notes`): Qt 6.4's compiled bindings fail on properties typed with the enums.
    Q_PROPERTY(int readTab READ readTabValue NOTIFY viewChanged)
    Q_PROPERTY(int phonePill READ phonePillValue NOTIFY viewChanged)
    Q_PROPERTY(bool onStudy READ onStudy NOTIFY viewChanged)
    Q_PROPERTY(bool tocOpen READ tocOpen NOTIFY viewChanged)
    /// A BookReturnTarget, or null.
    Q_PROPERTY(QVariant returnTo READ returnToValue NOTIFY returnToChanged)
    /// A BookChapterJump, or null.
    Q_PROPERTY(QVariant chapterJump READ chapterJumpValue NOTIFY chapterJumpChanged)
    /// A BookPageJump, or null.
    Q_PROPERTY(QVariant pageJump READ pageJumpValue NOTIFY pageJumpChanged)
    /// -1 shows the chapter list.
    Q_PROPERTY(int openChapter READ openChapterValue NOTIFY chaptersChanged)
    Q_PROPERTY(int shownChapter READ shownChapterValue NOTIFY chaptersChanged)
    Q_PROPERTY(tavoni::BookTabListModel *readTabs READ readTabs CONSTANT)
    Q_PROPERTY(tavoni::BookTabListModel *phonePills READ phonePills CONSTANT)

public:
    BookViewNotifier(QString bookId, BookNavNotifier &nav, BookVisitNotifier &visit, BookKeyPointsNotifier &keyPoints);

    const BookScreenState &state() const { return m_state; }
    int readTabValue() const { return int(m_state.readTab); }
    int phonePillValue() const { return int(bookPhonePill(m_state)); }
    bool onStudy() const { return m_state.onStudy; }
    bool tocOpen() const { return m_state.tocOpen; }
    QVariant returnToValue() const;
    QVariant chapterJumpValue() const;
    QVariant pageJumpValue() const;
    int openChapterValue() const { return m_state.visit.openChapter.value_or(-1); }
    int shownChapterValue() const { return m_state.visit.shownChapter.value_or(-1); }
    BookTabListModel *readTabs() { return &m_readTabs; }
    BookTabListModel *phonePills() { return &m_phonePills; }

Q_SIGNALS:
    void viewChanged();
    void returnToChanged();
    void chapterJumpChanged();
    void pageJumpChanged();
    void chaptersChanged();

private:
    void update();

    QString m_bookId;
    QPointer<BookNavNotifier> m_nav;
    QPointer<BookVisitNotifier> m_visit;
    QPointer<BookKeyPointsNotifier> m_keyPoints;
    BookViewState m_view;
    BookScreenState m_state;
    BookTabListModel m_readTabs;
    BookTabListModel m_phonePills;
};

/// By book id; disposed with the last watcher.
extern const state::Family<BookViewNotifier, QString> bookViewProvider;
extern const state::Family<BookKeyPointsNotifier, QString> bookHasKeyPointsProvider;

} // namespace tavoni
