#pragma once

#include "app/services/note_edit/note_edit_base.h"
#include "app/services/note_edit/note_save_result.h"
#include "app/services/study/study_services.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

Q_MOC_INCLUDE("platform/router/route_page.h")
Q_MOC_INCLUDE("app/views/detail/note_edit/note_major_editor_model.h")

namespace tavoni {

namespace router {
class RoutePage;
}

class NoteEditBackend;
class NoteMajorEditorModel;
class ScreenDialogs;

/// What the note editor page saves through, asks with and leaves by.
struct NoteEditPageParts
{
    /// Must outlive the page's flows (a service of the run).
    NoteEditBackend *backend = nullptr;
    QPointer<ScreenDialogs> dialogs;
    /// Shows a sentence for 4 seconds; `success` for the good news.
    std::function<void(const QString &message, bool success)> show;
    /// Takes the page away when it is the current one.
    std::function<void()> close;
};

/// The note editor page: edits one major's body or key-point box, or the at-a-glance text, against the version it
/// was opened on (the editing base). Runs one save, restore or conflict take-over at a time; after a conflict the
/// base becomes the server's version with what the user typed below a marker, and the editor is made anew. Leaving
/// with unsaved changes asks first; nothing leaves while an action runs. After every wait the page checks that it
/// is still open, and once closed it neither changes nor says anything.
class NoteEditPageController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// The page's route; its extra holds the editor's arguments. Set once, by the page.
    Q_PROPERTY(tavoni::router::RoutePage *route READ route WRITE setRoute NOTIFY startedChanged)
    Q_PROPERTY(QString title READ title NOTIFY startedChanged)
    Q_PROPERTY(bool isYoutube READ isYoutube NOTIFY startedChanged)
    /// The at-a-glance text is edited, not a major.
    Q_PROPERTY(bool glance READ glance NOTIFY startedChanged)
    /// Raised by one each time another device's version was taken over; the editor is made anew for it.
    Q_PROPERTY(int generation READ generation NOTIFY generationChanged)
    /// The editor of the major, made for each generation; null for the at-a-glance text.
    Q_PROPERTY(tavoni::NoteMajorEditorModel *majorEditor READ majorEditor NOTIFY generationChanged)
    /// The at-a-glance text of the editing base.
    Q_PROPERTY(QString studyMarkdown READ studyMarkdown NOTIFY generationChanged)
    /// The user's earlier text was put into the base below the marker.
    Q_PROPERTY(bool draftAttached READ draftAttached NOTIFY generationChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    /// The editor's last report of unsaved changes.
    Q_PROPERTY(bool hasChanges READ hasChanges NOTIFY hasChangesChanged)
    /// The unedited version arrived, so "AI 원본으로" is offered.
    Q_PROPERTY(bool restoreOffered READ restoreOffered NOTIFY uneditedChanged)
    /// The base differs from the unedited version other than in white space.
    Q_PROPERTY(bool canRestore READ canRestore NOTIFY canRestoreChanged)
    /// A back attempt must ask the page instead of leaving.
    Q_PROPERTY(bool blocksPop READ blocksPop NOTIFY blocksPopChanged)

public:
    explicit NoteEditPageController(QObject *parent = nullptr);
    ~NoteEditPageController() override;

    router::RoutePage *route() const;
    void setRoute(router::RoutePage *route);

    /// Opens the editor on `args` with `parts`; a major editor starts loading the unedited version. One made by QML
    /// starts from its route once complete.
    void start(NoteEditPageArgs args, NoteEditPageParts parts);

    QString title() const { return m_args.title; }
    bool isYoutube() const { return m_args.isYoutube; }
    bool glance() const { return m_started && !m_base.block; }
    int generation() const { return m_generation; }
    NoteMajorEditorModel *majorEditor() const { return m_majorEditor; }
    QString studyMarkdown() const;
    bool draftAttached() const { return m_base.draftAttached; }
    bool busy() const { return m_busy; }
    bool hasChanges() const { return m_hasChanges; }
    bool restoreOffered() const { return m_uneditedMarkdown.has_value(); }
    bool canRestore() const;
    bool blocksPop() const { return m_busy || m_hasChanges; }
    const NoteEditBase &base() const { return m_base; }

    /// The at-a-glance editor's save with its assembled text.
    Q_INVOKABLE void saveStudyCheck(const QString &text);
    /// "AI 원본으로": saves the unedited version of the major's body or box back, without asking.
    Q_INVOKABLE void restore();
    /// The back button, "취소" and an unchanged save: leaves, after asking when there are unsaved changes; nothing
    /// while an action runs.
    Q_INVOKABLE void leave();
    /// The hosted editor's report of unsaved changes.
    Q_INVOKABLE void setHasChanges(bool changes);

    /// The awaitable flows behind the buttons; each does nothing while another runs.
    QCoro::Task<void> saveMajor(MajorBlock block, std::optional<QString> boxText);
    QCoro::Task<void> saveGlance(QString text);
    QCoro::Task<void> restoreOriginal();
    QCoro::Task<void> tryLeave();

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void startedChanged();
    void generationChanged();
    void busyChanged();
    void hasChangesChanged();
    void uneditedChanged();
    void canRestoreChanged();
    void blocksPopChanged();

private:
    /// One action at a time: marks the page busy for `action` and clears it after, while the page is open.
    static QCoro::Task<void> run(QPointer<NoteEditPageController> self, std::function<QCoro::Task<void>()> action);
    /// What follows a save or restore: a conflict takes over the server's version, anything else is told, and a
    /// save leaves the page.
    static QCoro::Task<void> handle(QPointer<NoteEditPageController> self, NoteSaveResult result, QString draft);
    static QCoro::Task<void> loadOriginal(QPointer<NoteEditPageController> self);
    static bool isOpen(const QPointer<NoteEditPageController> &self) { return self && self->m_open; }

    void setBusy(bool busy);
    void replaceBase(NoteEditBase base);
    void rebuildEditor();
    void show(const QString &message, bool success) const;
    void close();

    QPointer<router::RoutePage> m_route;
    NoteEditPageArgs m_args;
    NoteEditPageParts m_parts;
    NoteEditBase m_base;
    std::optional<QString> m_uneditedMarkdown;
    QList<CoreBox> m_uneditedBoxes;
    QPointer<NoteMajorEditorModel> m_majorEditor;
    int m_generation = 0;
    bool m_busy = false;
    bool m_hasChanges = false;
    bool m_started = false;
    bool m_open = false;
};

} // namespace tavoni
