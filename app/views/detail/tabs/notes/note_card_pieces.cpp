/*
 * Feeds one note card's pieces to a list model, matching old and new rows by their subtopic
 * number. An equal note is dropped first, so setting the same card again touches no row and emits
 * no signal.
 */
#include "app/views/detail/tabs/notes/note_card_pieces.h"

#include "platform/async/guard.h"

namespace tavoni {

namespace {

const QString noteCardPiecesTag = QStringLiteral("[NoteCardPieces] ");

} // namespace

NoteCardPieces::NoteCardPieces(QObject *parent)
    : ValueListModel<NoteCardPiece>("part", parent)
{
}

void NoteCardPieces::setNote(const NoteCard &note)
{
    async::guard(noteCardPiecesTag, [&] {
        if (note == m_note)
            return;
        m_note = note;
        // A piece is its subtopic; the intro has none.
        setRows(note.pieces, [](const NoteCardPiece &a, const NoteCardPiece &b) { return a.subtopic == b.subtopic; });
        Q_EMIT noteChanged();
    });
}

} // namespace tavoni
