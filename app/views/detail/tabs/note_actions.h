#pragma once

#include "app/services/study/study_services.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

namespace state {
class Container;
}

/// Plays the lecture from `seconds`. A video lecture asks its screen's player to seek and, called from outside a
/// detail screen (`context` has no detail layout above it), also shows the script tab; an audio lecture seeks the
/// app's player and starts it when it is not playing.
void seekLectureTo(state::Container &run, QObject *context, bool isYoutube, const QString &lectureId, double seconds);
/// Moves the lecture's player to `seconds` and keeps it playing: a video lecture's by its screen, the audio player
/// here (started when it is not playing). Shows no other tab.
void seekLecturePlayer(state::Container &run, bool isYoutube, const QString &lectureId, double seconds);
/// Puts the Markdown of one major on the run's clipboard and, when `context` is still there, says
/// "이 대주제를 복사했어요" for 4 s. A failed copy is logged and says nothing.
void copyMajorText(state::Container &run, QObject *context, QString markdown);
/// The same for one key-point card, saying "핵심 요약을 복사했어요".
void copyKeyPointsText(state::Container &run, QObject *context, QString markdown);
/// Pauses the lecture: a video lecture asks its screen's player; the audio player is paused only while it plays.
void pauseLecture(state::Container &run, bool isYoutube, const QString &lectureId);

/// One major of the notes to open in the note editor, with what the reading tab knows of the notes.
struct MajorEditorRequest
{
    std::optional<QString> boxMarkdown;
    QList<CoreBox> boxes;
    bool isYoutube = false;
    QString lectureId;
    int majorIndex = 0;
    QList<std::optional<double>> majorStarts;
    QString notesMarkdown;
    NoteEditScope scope = NoteEditScope::body;
    std::optional<time::Instant> notesUpdatedAt;
};

/// "핵심요약 고치기" for the box, "상세노트 고치기" for the body.
QString majorEditorTitle(NoteEditScope scope);
/// The editor's arguments for `request`; none when the notes have no major at its index (they changed under the
/// reader), so the editor is never opened on a block that is not the one shown.
std::optional<NoteEditPageArgs> majorEditorPage(const MajorEditorRequest &request);

/// Opens the note editor on one major when the notes may be edited now, and ends when the editor closes. Ends
/// without opening anything when editing is refused (the refusal tells the user itself) or `context`'s screen went
/// away meanwhile.
QCoro::Task<void> openMajorEditor(QPointer<QObject> context, MajorEditorRequest request);

/// The play and pause of the reading tabs for QML: `NoteActions.seekLectureTo(item, isYoutube, id, seconds)`. The
/// run is the one serving `context`; without one nothing happens.
class NoteActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit NoteActions(QObject *parent = nullptr);

    Q_INVOKABLE void seekLectureTo(QObject *context, bool isYoutube, const QString &lectureId, double seconds);
    Q_INVOKABLE void pauseLecture(QObject *context, bool isYoutube, const QString &lectureId);
};

} // namespace tavoni
