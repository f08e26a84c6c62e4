/*
 * Drives a PulseAudio main loop on the calling thread, so server replies and callbacks arrive only
 * while one of these methods iterates it. Connecting, awaiting an operation and asking for the
 * default names all go through runUntil, which tests a condition between short polls. Failures end
 * in throwPulseError, which turns a server error code into an AudioError.
 */
#include "host/recording/pulse_connection.h"

#include "host/recording/audio_error.h"

namespace tavoni {

// Codes outside the two tested groups stay IoError, PA_ERR_TIMEOUT for example.
void throwPulseError(int error, const char *text)
{
    AudioErrorCode code = AudioErrorCode::IoError;
    if (error == PA_ERR_ACCESS)
        code = AudioErrorCode::PermissionDenied;
    else if (error == PA_ERR_NOENTITY || error == PA_ERR_KILLED || error == PA_ERR_CONNECTIONTERMINATED
        || error == PA_ERR_CONNECTIONREFUSED)
        code = AudioErrorCode::SourceUnavailable;
    throw AudioError(code, audioErrorMessage(text, std::uint32_t(error)));
}

PulseConnection::PulseConnection(const char *failureText)
{
    m_loop = pa_mainloop_new();
    if (!m_loop)
        throwPulseError(PA_ERR_INTERNAL, failureText);
    m_context = pa_context_new(pa_mainloop_get_api(m_loop), "Tavoni");
    if (!m_context)
        throwPulseError(PA_ERR_INTERNAL, failureText);
    // Never spawns a server: a missing one is reported, and found again by the next connection once it runs.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        fail(failureText);
    const bool settled = runUntil([this] {
        const pa_context_state_t state = pa_context_get_state(m_context);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    // The context may hold no error after a mere time-out, and fail would then report
    // PA_ERR_UNKNOWN.
    if (!settled)
        throwPulseError(PA_ERR_TIMEOUT, failureText);
    if (pa_context_get_state(m_context) != PA_CONTEXT_READY)
        fail(failureText);
}

PulseConnection::~PulseConnection()
{
    // The context works through the loop's API, so it must go before the loop.
    if (m_context) {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    if (m_loop)
        pa_mainloop_free(m_loop);
}

void PulseConnection::fail(const char *text) const
{
    const int error = pa_context_errno(m_context);
    throwPulseError(error != PA_OK ? error : PA_ERR_UNKNOWN, text);
}

void PulseConnection::checkAlive(const char *text) const
{
    // Without a recorded error the fallback still yields SourceUnavailable, where fail would give
    // IoError.
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)))
        throwPulseError(
            pa_context_errno(m_context) != PA_OK ? pa_context_errno(m_context) : PA_ERR_CONNECTIONTERMINATED, text);
}

void PulseConnection::dispatch()
{
    // Iterates without blocking until a pass dispatches nothing or fails.
    while (pa_mainloop_iterate(m_loop, 0, nullptr) > 0) { }
}

bool PulseConnection::runUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        const auto left
            = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // Each poll lasts at most 20 ms, so `done` is tested again even when the server sends
        // nothing: with 50 ms left and no events, the polls take about 20, 20 and 10 ms.
        if (pa_mainloop_prepare(m_loop, int(std::min<std::int64_t>(left.count(), 20'000))) < 0
            || pa_mainloop_poll(m_loop) < 0 || pa_mainloop_dispatch(m_loop) < 0)
            return false;
    }
    return true;
}

bool PulseConnection::await(pa_operation *operation)
{
    if (!operation)
        return false;
    const bool done = runUntil([&] {
        return pa_operation_get_state(operation) != PA_OPERATION_RUNNING
            || !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context));
    });
    const bool ok = done && pa_operation_get_state(operation) == PA_OPERATION_DONE;
    // Cancelling keeps a late reply from calling back into the caller's locals, such as `names` in
    // serverNames.
    if (!done)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return ok;
}

PulseConnection::ServerNames PulseConnection::serverNames(const char *failureText)
{
    ServerNames names;
    const auto onInfo = [](pa_context *, const pa_server_info *info, void *data) {
        auto *out = static_cast<ServerNames *>(data);
        // The strings are copied because `info` lives only during the callback; a missing default
        // stays empty, which openMicrophone and openSystemAudio check.
        if (info->default_source_name)
            out->defaultSource = info->default_source_name;
        if (info->default_sink_name)
            out->defaultSink = info->default_sink_name;
    };
    if (!await(pa_context_get_server_info(m_context, onInfo, &names)))
        fail(failureText);
    return names;
}

} // namespace tavoni
