#pragma once

#include "app/core/list_parse_ledger.h"
#include "app/services/api/result_records.h"
#include "app/services/note_edit/note_edit_backend.h"
#include "tests/app/services/library/signed_in_library.h"

#include <QJsonDocument>

#include <string>

namespace tavoni::test {

/// The notes of the lecture every note editing test edits: a preamble, two majors of which the first has an
/// introduction and two sub-sections, one key-point box per major, and an at-a-glance text with a self-check.
inline fakebackend::FakeNotes editedLectureNotes()
{
    return {
        .detailedMd = "머리말\n\n## 1. 극한\n도입 글\n### 정의\n정의 글\n### 성질\n성질 글\n\n## 2. 연속\n연속 글\n",
        .summaryMd = "한눈에 보는 극한\n\n### 자가 점검\n**Q.** 극한이란? → **A.** 다가가는 값\n",
        .boxesJson = R"([{"start":0,"box_md":"**1.** 극한의 요점"},{"start":60.5,"box_md":"**1.** 연속의 요점"}])",
        .updatedAt = "2026-03-01T09:00:00.123456Z",
    };
}

/// The major starts the boxes above pair with.
inline QList<std::optional<double>> editedLectureStarts()
{
    return { 0.0, 60.0 };
}

/// The note editing of the app, but straight over the backend client: saves go to the fake backend and the newest
/// version is read from its result answer, with no local database in between.
class ApiNoteEditBackend final : public NoteEditBackend
{
public:
    explicit ApiNoteEditBackend(ApiService &api)
        : m_api(api)
    {
    }

    QCoro::Task<std::optional<time::Instant>> saveNote(QString lectureId, time::Instant baseStamp,
        std::optional<QList<CoreBox>> boxes, std::optional<QString> detailedMd,
        std::optional<QString> summaryMd) override
    {
        ++saves;
        return m_api.updateNote(lectureId, baseStamp, boxes, detailedMd, summaryMd);
    }
    QCoro::Task<NoteOriginal> loadOriginal(QString lectureId) override
    {
        return m_api.getNoteOriginal(lectureId, m_ledger);
    }
    QCoro::Task<std::optional<LectureNotes>> fetchNotes(QString lectureId) override
    {
        QCoro::Task<LectureResult> fetching = m_api.getLectureResult(lectureId);
        const LectureResult result = co_await std::move(fetching);
        m_boxesJson = result.boxesJson.value_or(QString());
        co_return LectureNotes { result.detailedMd.value_or(QString()), result.summaryMd.value_or(QString()),
            result.notesUpdatedAt };
    }
    QCoro::Task<QList<CoreBox>> loadBoxes(QString lectureId) override
    {
        co_return readCoreBoxes(
            m_ledger, QJsonDocument::fromJson(m_boxesJson.toUtf8()).toVariant().toList(), lectureId);
    }

    int saves = 0;

private:
    ApiService &m_api;
    ListParseLedger m_ledger;
    QString m_boxesJson;
};

/// The signed-in fake backend with the edited lecture, and the note editing over it.
class NoteEditBed : public SignedInLibrary
{
public:
    NoteEditBed()
    {
        fakebackend::FakeTask task;
        task.title = "극한과 연속";
        task.status = "completed";
        task.progress = 1;
        task.result = fakebackend::FakeResult {};
        task.result->notes = editedLectureNotes();
        id = library.addTask(user, task);
        lectureId = QString::fromStdString(id);
    }

    fakebackend::FakeNotes notes() const { return library.task(user, id)->result->notes; }
    /// The body of every notes save so far, as the server received it.
    std::vector<std::string> sentBodies() const
    {
        std::vector<std::string> bodies;
        for (const fakebackend::RecordedRequest &request : backend.requestsTo("PUT", "/api/v1/notes/" + id))
            bodies.push_back(request.body);
        return bodies;
    }

    std::string id;
    QString lectureId;
    ApiNoteEditBackend editing { *api };
};

} // namespace tavoni::test
