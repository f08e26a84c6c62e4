#include "app/views/detail/tabs/notes/note_card_pieces.h"

namespace tavoni {

NoteCardPieces::NoteCardPieces(QObject *parent)
    : ValueListModel<NoteCardPiece>("part", parent)
{
}

void NoteCardPieces::setNote(const NoteCard &note)
{
    if (note == m_note)
        return;
    m_note = note;
    // A piece is its subtopic; the intro has none.
    setRows(note.pieces, [](const NoteCardPiece &a, const NoteCardPiece &b) { return a.subtopic == b.subtopic; });
    Q_EMIT noteChanged();
}

} // namespace tavoni
