#pragma once

#include "app/data/media_upload_job_entity.h"
#include "app/models/lecture.h"
#include "app/services/upload/upload_records.h"

#include <QList>

namespace tavoni {

// How the one lecture list joins the cached server lectures with the owner's upload jobs and legacy pending
// recordings. An upload keeps a card of its own until the server's card can speak for it, so the user never sees the
// same lecture twice nor loses sight of it between the upload and the server's first listing.

/// The card of an upload job.
Lecture cardOfUploadJob(const MediaUploadJobEntity &job);
/// The card of a recording not yet taken into the upload ledger.
Lecture cardOfPendingRecording(const PendingRecordingEntity &recording);
/// `serverCards` with the jobs that show a card of their own in place of the server cards they stand for, the jobs'
/// cards last and in the jobs' order.
QList<Lecture> mergeUploadJobs(QList<Lecture> serverCards, const QList<MediaUploadJobEntity> &jobs);
/// The whole list, oldest first: server cards, job cards, and a card for each pending recording that has none yet.
QList<Lecture> composeCards(const QList<Lecture> &serverCards, const QList<MediaUploadJobEntity> &jobs,
    const QList<PendingRecordingEntity> &pendingRecordings);

} // namespace tavoni
