#pragma once

#include "platform/http/transport.h"

#include <memory>

namespace tavoni {

/// Puts chunk bodies on the wire from a worker thread over one kept-alive connection (https where the URL says
/// so, checked against the system's certificates), where Qt's network manager would pull each body from the UI
/// thread a few kilobytes at a time. The time-outs, the deadline, the cancel and the progress run on the UI
/// thread's timers and in the phases the client's own transport uses, and every event on the wire ends in the
/// failure kind that transport gives for it. One request at a time: one sent meanwhile waits its turn, its
/// time-outs already running. Dropping the sender cancels what it still holds. UI thread only.
class UploadChunkSender final : public http::Transport
{
public:
    UploadChunkSender();
    ~UploadChunkSender() override;
    UploadChunkSender(const UploadChunkSender &) = delete;
    UploadChunkSender &operator=(const UploadChunkSender &) = delete;

    async::Future<http::Response> send(const http::Request &request) override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace tavoni
