#pragma once

#include "app/views/detail/tabs/notes/note_card.h"
#include "app/widgets/value_list_model.h"

#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// The pieces of one note card's body as rows (role `part`, a `noteCardPiece`). A new note changes only the pieces
/// that differ, so the text of an unchanged subtopic keeps its place and its selection.
class NoteCardPieces : public ValueListModel<NoteCardPiece>
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavoni::NoteCard note READ note WRITE setNote NOTIFY noteChanged)

public:
    explicit NoteCardPieces(QObject *parent = nullptr);

    NoteCard note() const { return m_note; }
    void setNote(const NoteCard &note);

Q_SIGNALS:
    void noteChanged();

private:
    NoteCard m_note;
};

} // namespace tavoni
