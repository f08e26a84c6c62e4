#pragma once

#include <optional>
#include <string>

namespace tavoni::fakebackend {

struct FakeTask;

/// The file a committed upload left on the server.
struct FakeUploadedFile
{
    /// Where the whole file lies; empty when the server took the upload without its bytes.
    std::string path;
    /// The intake's "content_type".
    std::string contentType;
    /// The media length read from the file; none for a PDF or a file that is no media the server can read.
    std::optional<double> measuredSeconds;
};

/// What moves lectures on while the server works on them. The routes call it under their own locks, with the
/// lecture as they are about to keep it, so it must never call back into them.
class FakeTaskSchedule
{
public:
    virtual ~FakeTaskSchedule() = default;
    /// A committed upload became `task`, not yet in the library.
    virtual void uploaded(FakeTask &task, const FakeUploadedFile &file) = 0;
    /// `task` joined the queue without an upload: retried, or made from a video link.
    virtual void queued(FakeTask &task) = 0;
    /// Brings `task` to where the schedule stands now; called for every lecture before the library answers.
    virtual void advance(FakeTask &task) = 0;
};

} // namespace tavoni::fakebackend
