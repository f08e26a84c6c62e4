#include "host/recording/pulse_backend.h"

#include "host/recording/audio_error.h"
#include "host/recording/monitor_mix.h"
#include "host/recording/process_watch.h"
#include "host/recording/pulse_connection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tavoni {

namespace {

constexpr std::uint32_t kRate = 44'100;
constexpr std::uint32_t kCaptureChannels = 2;
constexpr std::uint32_t kFrameBytes = 4;
/// The server may hold two seconds for us, so a manifest write with its syncs never overflows a stream.
constexpr std::uint32_t kMaxBufferBytes = 2 * kRate * kFrameBytes;
/// The server hands data in 10 ms pieces.
constexpr std::uint32_t kFragmentBytes = kRate / 100 * kFrameBytes;
/// Largest packet handed on: well below what the clock accepts at once.
constexpr std::uint32_t kMaxPacketFrames = 4'410;
/// Monitor streams of single playback streams came with this protocol version.
constexpr std::uint32_t kMonitorStreamsProtocol = 13;
/// How far the application mix trails the clock, so late pieces of any monitor still land in time: a loaded
/// server hands monitor pieces on a few hundred milliseconds after their capture.
constexpr Ticks100ns kMixDelay = 500 * kTicksPerMillisecond;
/// The longest a stop waits for what the server still holds: a loaded server hands pieces on a few hundred
/// milliseconds late, a suspended source never does.
constexpr std::chrono::milliseconds kStopDrainLimit { 1'000 };

Ticks100ns framesToTicks(std::int64_t frames)
{
    return Ticks100ns(std::llround(double(frames) * double(kTicksPerSecond) / kRate));
}

std::int64_t ticksToFrames(Ticks100ns ticks)
{
    return std::llround(double(ticks) * kRate / double(kTicksPerSecond));
}

const char *property(const pa_proplist *list, const char *key)
{
    return list ? pa_proplist_gets(list, key) : nullptr;
}

std::int64_t processIdOf(const pa_proplist *list)
{
    const char *text = property(list, PA_PROP_APPLICATION_PROCESS_ID);
    return text ? std::strtoll(text, nullptr, 10) : 0;
}

/// One record stream of the server, corked until started; hands on its raw 16-bit data with the monotonic time
/// its first frame was captured, as far as the server's latency tells.
class RawRecord
{
public:
    RawRecord(
        PulseConnection &connection, const char *source, std::uint32_t monitorOf, bool corked, MonotonicClock clock)
        : m_connection(connection)
        , m_clock(std::move(clock))
    {
        const pa_sample_spec format { PA_SAMPLE_S16LE, kRate, std::uint8_t(kCaptureChannels) };
        m_stream = pa_stream_new(connection.context(), "Tavoni 녹음", &format, nullptr);
        if (!m_stream)
            connection.fail("오디오 장치 접근 실패");
        if (monitorOf != PA_INVALID_INDEX && pa_stream_set_monitor_stream(m_stream, monitorOf) < 0)
            connection.fail("오디오 장치 접근 실패");
        pa_stream_set_overflow_callback(
            m_stream, [](pa_stream *, void *self) { static_cast<RawRecord *>(self)->m_overflowed = true; }, this);
        pa_buffer_attr attributes {};
        attributes.maxlength = kMaxBufferBytes;
        attributes.fragsize = kFragmentBytes;
        attributes.tlength = attributes.prebuf = attributes.minreq = std::uint32_t(-1);
        const auto flags = pa_stream_flags_t((corked ? PA_STREAM_START_CORKED : 0) | PA_STREAM_INTERPOLATE_TIMING
            | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_record(m_stream, source, &attributes, flags) < 0)
            connection.fail("녹음 입력 형식 연결 실패");
        const bool settled = connection.runUntil([this] {
            const pa_stream_state_t state = pa_stream_get_state(m_stream);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        });
        if (!settled || pa_stream_get_state(m_stream) != PA_STREAM_READY)
            connection.fail("녹음 버퍼 연결 실패");
    }
    ~RawRecord()
    {
        pa_stream_set_overflow_callback(m_stream, nullptr, nullptr);
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)))
            pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
    }
    RawRecord(const RawRecord &) = delete;
    RawRecord &operator=(const RawRecord &) = delete;

    void cork(bool corked, const char *text)
    {
        if (!m_connection.await(pa_stream_cork(m_stream, corked ? 1 : 0, nullptr, nullptr)))
            m_connection.fail(text);
    }
    void flush(const char *text)
    {
        if (!m_connection.await(pa_stream_flush(m_stream, nullptr, nullptr)))
            m_connection.fail(text);
    }
    bool alive() const { return pa_stream_get_state(m_stream) == PA_STREAM_READY; }
    bool takeOverflow() { return std::exchange(m_overflowed, false); }

    /// The next piece: data (null for a hole) and its length in frames, with the monotonic time of its first
    /// frame. False when nothing waits.
    bool read(const std::int16_t *&data, std::uint32_t &frames, Ticks100ns &time, const char *lostText)
    {
        if (!alive())
            throwPulseError(PA_ERR_CONNECTIONTERMINATED, lostText);
        const void *bytes = nullptr;
        std::size_t size = 0;
        if (pa_stream_peek(m_stream, &bytes, &size) < 0)
            m_connection.fail("녹음 버퍼 읽기 실패");
        if (size == 0)
            return false;
        pa_usec_t latency = 0;
        int negative = 0;
        Ticks100ns behind = 0;
        if (pa_stream_get_latency(m_stream, &latency, &negative) == 0)
            behind = negative ? -Ticks100ns(latency * 10) : Ticks100ns(latency * 10);
        data = static_cast<const std::int16_t *>(bytes);
        frames = std::uint32_t(size / kFrameBytes);
        // The latency reaches back to the oldest frame still unread, which is this piece's first.
        time = m_clock() - behind;
        return true;
    }
    void drop()
    {
        if (pa_stream_drop(m_stream) < 0)
            m_connection.fail("녹음 버퍼 반환 실패");
    }

private:
    PulseConnection &m_connection;
    MonotonicClock m_clock;
    pa_stream *m_stream = nullptr;
    bool m_overflowed = false;
};

/// Smooths the server's noisy capture times into times that advance with the frames, following the real pace
/// slowly, so the clock sees steps of exactly the packet length.
class TimeSmoother
{
public:
    void reset() { m_started = false; }
    Ticks100ns place(Ticks100ns raw, std::int64_t position, std::uint32_t frames)
    {
        if (!m_started) {
            m_started = true;
            m_base = raw;
            m_basePosition = position;
            m_offset = 0;
            return raw;
        }
        const Ticks100ns predicted = m_base + framesToTicks(position - m_basePosition) + m_offset;
        // At most 0.2 % of the packet's length: the measured rate stays far inside what the clock accepts, and
        // still follows any real drift of the device.
        const Ticks100ns slew = std::max<Ticks100ns>(1, framesToTicks(frames) / 500);
        m_offset += std::clamp<Ticks100ns>((raw - predicted) / 16, -slew, slew);
        return m_base + framesToTicks(position - m_basePosition) + m_offset;
    }

private:
    bool m_started = false;
    Ticks100ns m_base = 0;
    std::int64_t m_basePosition = 0;
    Ticks100ns m_offset = 0;
};

CapturePacket makePacket(const std::int16_t *data, std::uint32_t frames, std::uint64_t position, Ticks100ns time)
{
    CapturePacket packet;
    packet.frames = frames;
    packet.channels = kCaptureChannels;
    packet.sampleRate = kRate;
    packet.devicePosition = position;
    packet.time = time;
    if (!data) {
        packet.flags |= CapturePacket::kSilent;
        return packet;
    }
    packet.samples.resize(std::size_t(frames) * kCaptureChannels);
    for (std::size_t i = 0; i < packet.samples.size(); ++i)
        packet.samples[i] = float(data[i]) * (1.0f / 32'768.0f);
    return packet;
}

/// A source recorded as it is: a microphone, or the monitor of the default output.
class SourceStream final : public CaptureStream
{
public:
    SourceStream(
        std::shared_ptr<PulseConnection> connection, std::string source, bool followsDefault, MonotonicClock clock)
        : m_connection(std::move(connection))
        , m_source(std::move(source))
        , m_followsDefault(followsDefault)
        , m_clock(clock)
        , m_record(*m_connection, m_source.c_str(), PA_INVALID_INDEX, true, clock)
    {
    }

    void start(Ticks100ns anchorTime) override
    {
        m_record.flush("녹음 입력 비우기 실패");
        m_record.cork(false, "녹음 입력 시작 실패");
        m_anchor = anchorTime;
        m_smoother.reset();
        m_waitingForAnchor = true;
        m_stopAt.reset();
        m_heardUntil = anchorTime;
        m_record.takeOverflow();
    }
    void stop() override
    {
        // Corking drops what the server still holds, and under load that is up to a few hundred milliseconds
        // captured before the stop: it is read first, up to the stop time.
        m_stopAt = m_clock();
        m_connection->runUntil(
            [this] {
                while (m_heardUntil < *m_stopAt && m_record.alive()) {
                    if (!readPiece())
                        return false;
                }
                return true;
            },
            kStopDrainLimit);
        m_record.cork(true, "녹음 입력 정지 실패");
    }
    void reset() override
    {
        m_record.flush("녹음 입력 비우기 실패");
        m_pending.clear();
    }
    bool nextPacket(CapturePacket &packet) override
    {
        m_connection->dispatch();
        m_connection->checkAlive("오디오 장치가 변경되었거나 연결이 끊겼습니다");
        // A stopped stream hands on only what it read up to the stop time.
        while (m_pending.empty()) {
            if (m_stopAt || !readPiece())
                return false;
        }
        packet = std::move(m_pending.front());
        m_pending.erase(m_pending.begin());
        if (m_record.takeOverflow())
            packet.flags |= CapturePacket::kDataDiscontinuity;
        return true;
    }
    bool followsDefault() const override { return m_followsDefault; }
    bool defaultUnchanged() override
    {
        return m_connection->serverNames("입력 장치 확인 실패").defaultSource == m_source;
    }

private:
    /// Reads one piece of the server into packets; false when nothing waits.
    bool readPiece()
    {
        const std::int16_t *data = nullptr;
        std::uint32_t frames = 0;
        Ticks100ns raw = 0;
        if (!m_record.read(data, frames, raw, "녹음 입력 연결 해제"))
            return false;
        const Ticks100ns pieceEnd = raw + framesToTicks(frames);
        if (m_stopAt) {
            // Nothing after the stop belongs to the stretch.
            frames = std::uint32_t(std::clamp<std::int64_t>(ticksToFrames(*m_stopAt - raw), 0, frames));
        }
        if (m_waitingForAnchor) {
            // Audio from before the start belongs to no stretch.
            const std::int64_t early = std::clamp<std::int64_t>(ticksToFrames(m_anchor - raw), 0, frames);
            if (data)
                data += early * kCaptureChannels;
            frames -= std::uint32_t(early);
            raw = std::max(raw + framesToTicks(early), m_anchor);
            if (frames > 0)
                m_waitingForAnchor = false;
        }
        for (std::uint32_t done = 0; done < frames;) {
            const std::uint32_t n = std::min(frames - done, kMaxPacketFrames);
            const Ticks100ns time = m_smoother.place(raw + framesToTicks(done), std::int64_t(m_position), n);
            m_pending.push_back(makePacket(data ? data + done * kCaptureChannels : nullptr, n, m_position, time));
            m_position += n;
            done += n;
        }
        m_heardUntil = std::max(m_heardUntil, pieceEnd);
        m_record.drop();
        return true;
    }

    std::shared_ptr<PulseConnection> m_connection;
    std::string m_source;
    bool m_followsDefault;
    MonotonicClock m_clock;
    RawRecord m_record;
    TimeSmoother m_smoother;
    Ticks100ns m_anchor = 0;
    bool m_waitingForAnchor = true;
    /// When the stretch stopped; none while running.
    std::optional<Ticks100ns> m_stopAt;
    /// The capture time just after the last frame read.
    Ticks100ns m_heardUntil = 0;
    std::uint64_t m_position = 0;
    std::vector<CapturePacket> m_pending;
};

/// The sound of one process tree: a monitor on each of its playback streams, kept current as streams come and
/// go, summed onto one timeline that the monotonic clock paces, trailing it by a short delay.
class ApplicationStream final : public CaptureStream
{
public:
    ApplicationStream(std::shared_ptr<PulseConnection> connection, std::int64_t processId, MonotonicClock clock)
        : m_connection(std::move(connection))
        , m_processId(processId)
        , m_clock(std::move(clock))
    {
        pa_context_set_subscribe_callback(
            m_connection->context(),
            [](pa_context *, pa_subscription_event_type_t, std::uint32_t, void *self) {
                static_cast<ApplicationStream *>(self)->m_relist = true;
            },
            this);
        if (!m_connection->await(
                pa_context_subscribe(m_connection->context(), PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr)))
            m_connection->fail("앱 오디오 연결 요청 실패");
        attachMonitors();
    }
    ~ApplicationStream() override { pa_context_set_subscribe_callback(m_connection->context(), nullptr, nullptr); }

    void start(Ticks100ns anchorTime) override
    {
        // A monitor whose stream ended meanwhile can be neither flushed nor started; the next listing drops it.
        for (auto &[index, monitor] : m_monitors) {
            monitor.place = {};
            monitor.heardUntil = anchorTime;
            if (!monitor.record->alive())
                continue;
            monitor.record->flush("녹음 입력 비우기 실패");
            monitor.record->cork(false, "녹음 입력 시작 실패");
        }
        m_running = true;
        m_anchor = anchorTime;
        m_mix.restart();
        m_end = -1;
    }
    void stop() override
    {
        // The stretch ends now even when a monitor cannot be stopped: everything up to here is still handed on.
        m_running = false;
        const Ticks100ns stopAt = m_clock();
        m_end = std::max<std::int64_t>(m_mix.emitted(), ticksToFrames(stopAt - m_anchor));
        // Corking drops what the server still holds of each monitor: it is read first, up to the stop time.
        m_connection->runUntil(
            [&] {
                readMonitors();
                return std::all_of(m_monitors.begin(), m_monitors.end(), [&](const auto &entry) {
                    return entry.second.heardUntil >= stopAt || !entry.second.record->alive();
                });
            },
            kStopDrainLimit);
        // The monitor of a stream that ended with its application is gone already.
        for (auto &[index, monitor] : m_monitors) {
            if (monitor.record->alive())
                monitor.record->cork(true, "녹음 입력 정지 실패");
        }
    }
    void reset() override
    {
        for (auto &[index, monitor] : m_monitors) {
            if (monitor.record->alive())
                monitor.record->flush("녹음 입력 비우기 실패");
        }
        m_mix.restart();
    }
    bool nextPacket(CapturePacket &packet) override
    {
        m_connection->dispatch();
        m_connection->checkAlive("오디오 장치가 변경되었거나 연결이 끊겼습니다");
        if (m_relist && m_running)
            attachMonitors();
        readMonitors();
        const std::int64_t emitted = m_mix.emitted();
        const std::int64_t until = m_end >= 0 ? m_end : ticksToFrames(m_clock() - kMixDelay - m_anchor);
        if (until - emitted < (m_end >= 0 ? 1 : std::int64_t(kRate / 100)))
            return false;
        const auto frames = std::uint32_t(std::min<std::int64_t>(until - emitted, kMaxPacketFrames));
        const std::vector<std::int16_t> out = m_mix.take(frames);
        packet = makePacket(out.data(), frames, std::uint64_t(emitted), m_anchor + framesToTicks(emitted));
        return true;
    }
    bool followsDefault() const override { return false; }
    bool defaultUnchanged() override { return true; }

private:
    struct Monitor
    {
        std::unique_ptr<RawRecord> record;
        MonitorMix::Place place;
        /// The capture time just after the last frame read.
        Ticks100ns heardUntil = 0;
    };

    void attachMonitors()
    {
        m_relist = false;
        std::set<std::uint32_t> wanted;
        struct Listing
        {
            std::int64_t root;
            std::set<std::uint32_t> *wanted;
        } listing { m_processId, &wanted };
        const auto onInput = [](pa_context *, const pa_sink_input_info *info, int eol, void *data) {
            if (eol || !info)
                return;
            auto *out = static_cast<Listing *>(data);
            const std::int64_t processId = processIdOf(info->proplist);
            if (processId > 0 && isInProcessTree(processId, out->root))
                out->wanted->insert(info->index);
        };
        if (!m_connection->await(pa_context_get_sink_input_info_list(m_connection->context(), onInput, &listing)))
            m_connection->fail("앱 오디오 연결 실패");
        // Monitors of streams that ended go; a monitor that was lost while its stream still plays is made again.
        for (auto it = m_monitors.begin(); it != m_monitors.end();) {
            if (!wanted.count(it->first) || !it->second.record->alive())
                it = m_monitors.erase(it);
            else
                ++it;
        }
        for (const std::uint32_t index : wanted) {
            if (m_monitors.count(index))
                continue;
            try {
                m_monitors[index].record
                    = std::make_unique<RawRecord>(*m_connection, nullptr, index, !m_running, m_clock);
            } catch (const std::exception &) {
                // The stream ended meanwhile; the next listing tells.
                m_monitors.erase(index);
            }
        }
    }

    void readMonitors()
    {
        for (auto &[index, monitor] : m_monitors) {
            if (!monitor.record->alive()) {
                m_relist = true;
                continue;
            }
            const std::int16_t *data = nullptr;
            std::uint32_t frames = 0;
            Ticks100ns raw = 0;
            while (monitor.record->read(data, frames, raw, "녹음 입력 연결 해제")) {
                m_mix.add(monitor.place, data, frames, ticksToFrames(raw - m_anchor));
                monitor.heardUntil = std::max(monitor.heardUntil, raw + framesToTicks(frames));
                monitor.record->drop();
            }
        }
    }

    std::shared_ptr<PulseConnection> m_connection;
    std::int64_t m_processId;
    MonotonicClock m_clock;
    std::map<std::uint32_t, Monitor> m_monitors;
    bool m_relist = false;
    bool m_running = false;
    Ticks100ns m_anchor = 0;
    MonitorMix m_mix;
    /// Where a stopped stretch ends; -1 while running.
    std::int64_t m_end = -1;
};

class PulseAudioConnection final : public AudioConnection
{
public:
    explicit PulseAudioConnection(MonotonicClock clock)
        : m_connection(std::make_shared<PulseConnection>("오디오 장치 목록 실패"))
        , m_clock(std::move(clock))
    {
    }

    std::unique_ptr<CaptureStream> openMicrophone(const std::string &sourceId) override
    {
        std::string name = sourceId;
        if (name.empty()) {
            name = m_connection->serverNames("기본 오디오 장치가 없습니다").defaultSource;
            if (name.empty() || isMonitor(name))
                throwPulseError(PA_ERR_NOENTITY, "기본 오디오 장치가 없습니다");
        } else if (isMonitor(name)) {
            throw std::runtime_error("마이크 입력 장치가 아닙니다.");
        }
        return std::make_unique<SourceStream>(m_connection, name, sourceId.empty(), m_clock);
    }
    std::unique_ptr<CaptureStream> openSystemAudio() override
    {
        requireMonitorStreams(pa_context_get_server_protocol_version(m_connection->context()));
        const std::string sink = m_connection->serverNames("기본 오디오 장치가 없습니다").defaultSink;
        if (sink.empty())
            throwPulseError(PA_ERR_NOENTITY, "기본 오디오 장치가 없습니다");
        return std::make_unique<SourceStream>(m_connection, sink + ".monitor", false, m_clock);
    }
    std::unique_ptr<CaptureStream> openApplication(std::int64_t processId) override
    {
        requireMonitorStreams(pa_context_get_server_protocol_version(m_connection->context()));
        return std::make_unique<ApplicationStream>(m_connection, processId, m_clock);
    }

private:
    /// Whether the source is the monitor of an output; a source that does not exist fails.
    bool isMonitor(const std::string &source)
    {
        struct Found
        {
            bool found = false;
            bool monitor = false;
        } found;
        const auto onSource = [](pa_context *, const pa_source_info *info, int eol, void *data) {
            if (eol || !info)
                return;
            auto *out = static_cast<Found *>(data);
            out->found = true;
            out->monitor = info->monitor_of_sink != PA_INVALID_INDEX;
        };
        m_connection->await(
            pa_context_get_source_info_by_name(m_connection->context(), source.c_str(), onSource, &found));
        if (!found.found)
            throwPulseError(PA_ERR_NOENTITY, "선택한 마이크가 없습니다");
        return found.monitor;
    }

    std::shared_ptr<PulseConnection> m_connection;
    MonotonicClock m_clock;
};

} // namespace

void requireMonitorStreams(std::uint32_t serverProtocol)
{
    if (serverProtocol < kMonitorStreamsProtocol)
        throw AudioError(
            AudioErrorCode::Unsupported, "이 컴퓨터의 오디오 서버에서는 시스템·앱 소리를 녹음할 수 없습니다.");
}

PulseBackend::PulseBackend(MonotonicClock clock)
    : m_clock(clock ? std::move(clock) : MonotonicClock(monotonicNow100ns))
{
}

AudioInputSources PulseBackend::listInputSources(std::int64_t ownProcessId)
{
    PulseConnection connection("마이크 조회 실패");
    AudioInputSources sources;
    const auto onSource = [](pa_context *, const pa_source_info *info, int eol, void *data) {
        if (eol || !info || info->monitor_of_sink != PA_INVALID_INDEX)
            return;
        const char *description = info->description && *info->description ? info->description : "마이크";
        static_cast<AudioInputSources *>(data)->microphones.push_back({ info->name, description });
    };
    if (!connection.await(pa_context_get_source_info_list(connection.context(), onSource, &sources)))
        connection.fail("마이크 조회 실패");

    struct Listing
    {
        std::int64_t own;
        AudioInputSources *sources;
        std::set<std::int64_t> seen;
    } listing { ownProcessId, &sources, {} };
    const auto onInput = [](pa_context *, const pa_sink_input_info *info, int eol, void *data) {
        if (eol || !info)
            return;
        auto *out = static_cast<Listing *>(data);
        const std::int64_t processId = processIdOf(info->proplist);
        if (processId <= 0 || isInProcessTree(processId, out->own) || !out->seen.insert(processId).second)
            return;
        const char *name = property(info->proplist, PA_PROP_APPLICATION_NAME);
        out->sources->applications.push_back({ processId, name && *name ? name : info->name ? info->name : "앱" });
    };
    if (!connection.await(pa_context_get_sink_input_info_list(connection.context(), onInput, &listing)))
        connection.fail("앱 오디오 목록 조회 실패");
    sources.supportsSystemAudio
        = pa_context_get_server_protocol_version(connection.context()) >= kMonitorStreamsProtocol;
    return sources;
}

std::unique_ptr<AudioConnection> PulseBackend::connect()
{
    return std::make_unique<PulseAudioConnection>(m_clock);
}

} // namespace tavoni
