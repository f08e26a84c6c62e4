#pragma once

#include "app/models/lecture.h"
#include "app/theme/reading_scale.h"
#include "app/views/detail/layout/detail_layout.h"
#include "app/widgets/app_action_menu.h"
#include "app/widgets/value_list_model.h"
#include "platform/state/subscription.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QQuickItem;

namespace tavoni {

namespace state {
class Container;
}

class LectureListNotifier;
class ReadingWidthNotifier;
class ScreenDialogs;
struct LectureMenuRunning;

/// What the lecture menu of one screen asks, shows and navigates through.
struct LectureMenuParts
{
    /// The screen's questions; a flow ends quietly once they count as gone.
    QPointer<ScreenDialogs> dialogs;
    /// The button the compact menu drops down from.
    QPointer<QQuickItem> anchor;
    /// The screen's layout at its last build; none outside a detail screen.
    std::function<std::optional<DetailLayout>()> layout;
    /// The button's rectangle on screen, where the export's save or share dialog rises from; none when not laid out.
    std::function<std::optional<QRectF>()> origin;
    /// Opens the sheet "글자 크기".
    std::function<void()> showTextSize;
    /// Leaves the screen: back, or the dashboard when there is nothing to go back to.
    std::function<void()> leave;
    /// Starts a refresh of the lecture list without waiting for it; its failure is only logged.
    std::function<void()> refreshList;
};

/// The "더 보기" menu of a lecture screen and the flows behind its entries: text size, reading width, rename, move
/// to a folder, export and move to the trash. It shows the card the lecture list holds for `lectureId`; without
/// one the menu offers nothing. Every flow checks after each wait that the screen is still there, and once it is
/// gone ends without a message or a navigation; a server change already made stands.
class LectureMenuController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString lectureId READ lectureId WRITE setLectureId NOTIFY lectureIdChanged)
    /// What the menu offers now, in order: one row per entry, its `appMenuEntry` under the role `entry`.
    Q_PROPERTY(QAbstractItemModel *entries READ entriesModel CONSTANT)
    /// The lecture may move to another folder (the wide header's folder chip takes taps only then).
    Q_PROPERTY(bool canMoveToFolder READ canMoveToFolder NOTIFY canMoveToFolderChanged)

public:
    explicit LectureMenuController(QObject *parent = nullptr);
    ~LectureMenuController() override;

    QString lectureId() const { return m_lectureId; }
    void setLectureId(const QString &lectureId);

    /// Follows the lecture list and the reading width of `run` from now on. One made by QML does so once complete,
    /// with parts over the item it sits in (the button).
    void attach(state::Container &run);
    void setParts(LectureMenuParts parts);

    /// The lecture's card in the list; none while the list has none.
    std::optional<Lecture> lecture() const;
    QList<AppMenuEntry> entries() const;
    QAbstractItemModel *entriesModel() { return &m_entries; }
    bool canMoveToFolder() const;

    /// Opens the menu and runs the chosen entry; a dismissed menu does nothing.
    Q_INVOKABLE void open();
    /// Runs the entry with `value`, if the menu offers it now.
    Q_INVOKABLE void choose(const QString &value);
    /// The move to a folder, for the wide header's folder chip; nothing when the lecture may not move.
    Q_INVOKABLE void moveToFolder();

    /// `open`, awaitable.
    QCoro::Task<void> showMenu();
    /// `choose`, awaitable.
    QCoro::Task<void> run(QString value);

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void lectureIdChanged();
    void canMoveToFolderChanged();

private:
    void follow();
    /// Works the entries and the folder move out again, for a change of the lecture, its card, the layout or the
    /// reading width.
    void refresh();
    /// Asks over the page the button is part of, once it is found.
    void placeOnScreen();
    std::optional<DetailLayout> layout() const;
    ReadingWidthMode widthMode() const;

    QString m_lectureId;
    LectureMenuParts m_parts;
    /// The button a controller made by QML sits in; null for one given its parts.
    QPointer<QQuickItem> m_button;
    bool m_onPage = false;
    QPointer<state::Container> m_run;
    state::Listener<LectureListNotifier> m_list;
    state::Listener<ReadingWidthNotifier> m_width;
    QList<QMetaObject::Connection> m_connections;
    QMetaObject::Connection m_layoutConnection;
    /// Which flows are running; shared with their coroutines, which may outlive the controller.
    std::shared_ptr<LectureMenuRunning> m_running;
    ValueListModel<AppMenuEntry> m_entries { "entry" };
    bool m_canMoveToFolder = false;
};

} // namespace tavoni
