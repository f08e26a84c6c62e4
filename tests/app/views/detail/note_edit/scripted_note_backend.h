/*
 * Stands in for the note backend and lets a test decide when and how each call ends. A save or
 * fetch is recorded first and then waits on the promise with its own number, which the test
 * reaches through saveAnswer or fetchAnswer before or during the wait. Loads of the original wait
 * on one shared promise, while loadBoxes answers at once.
 */
#pragma once

#include "app/services/note_edit/note_edit_backend.h"
#include "platform/async/future.h"

#include <deque>

namespace tavoni::test {

/// The note editing as a test answers it: every call is recorded and waits for the test's answer, given in advance
/// or while the call waits.
class ScriptedNoteBackend final : public NoteEditBackend
{
public:
    // The optionals are kept as they came, so a test can tell a part that was not sent from one
    // sent with content.
    struct Save
    {
        QString lectureId;
        time::Instant stamp;
        std::optional<QList<CoreBox>> boxes;
        std::optional<QString> detailedMd;
        std::optional<QString> summaryMd;
    };

    QCoro::Task<std::optional<time::Instant>> saveNote(QString lectureId, time::Instant baseStamp,
        std::optional<QList<CoreBox>> boxes, std::optional<QString> detailedMd,
        std::optional<QString> summaryMd) override
    {
        // Recorded before the wait, so a test sees the call while it is still open. The number
        // comes from the new size: the first save makes the size 1 and waits on answer 0.
        saves.append({ lectureId, baseStamp, boxes, detailedMd, summaryMd });
        async::Future<std::optional<time::Instant>> answer = saveAnswer(saves.size() - 1).future();
        co_return co_await answer;
    }
    QCoro::Task<NoteOriginal> loadOriginal(QString) override
    {
        ++originalLoads;
        // The future is taken from the promise in place at the call. A test that opens another
        // page assigns a new promise beforehand.
        async::Future<NoteOriginal> answer = original.future();
        co_return co_await answer;
    }
    QCoro::Task<std::optional<LectureNotes>> fetchNotes(QString) override
    {
        ++fetches;
        async::Future<std::optional<LectureNotes>> answer = fetchAnswer(fetches - 1).future();
        co_return co_await answer;
    }
    QCoro::Task<QList<CoreBox>> loadBoxes(QString) override { co_return serverBoxes; }

    /// The answer of the save with that number (0 the first), made when needed.
    async::Promise<std::optional<time::Instant>> &saveAnswer(qsizetype index) { return at(saveAnswers, index); }
    async::Promise<std::optional<LectureNotes>> &fetchAnswer(qsizetype index) { return at(fetchAnswers, index); }

    QList<Save> saves;
    int fetches = 0;
    int originalLoads = 0;
    async::Promise<NoteOriginal> original;
    QList<CoreBox> serverBoxes;

private:
    // Fills up to the wanted number, so asking for answer 1 on an empty queue makes answers 0 and
    // 1. Adding at the end of a deque leaves references to its elements valid, so promises handed
    // out earlier stay usable.
    template<typename T> static async::Promise<T> &at(std::deque<async::Promise<T>> &answers, qsizetype index)
    {
        while (qsizetype(answers.size()) <= index)
            answers.emplace_back();
        return answers[index];
    }
    std::deque<async::Promise<std::optional<time::Instant>>> saveAnswers;
    std::deque<async::Promise<std::optional<LectureNotes>>> fetchAnswers;
};

} // namespace tavoni::test
