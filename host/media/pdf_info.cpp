/*
 * Counts PDF pages on worker threads and answers channel calls with the results. onMethodCall()
 * files the call in m_pending and queues a job; a worker counts it, stores the result and posts
 * deliverResults() back to the service's thread, which answers. A time limit runs beside each
 * queued job, and whichever comes first takes the call out of m_pending, so the other finds
 * nothing to answer. m_pending is used without a lock on the service's thread, while the queue,
 * results and counters in Shared change only under its mutex.
 */
#include "host/media/pdf_info.h"

#include "platform/async/guard.h"

#include <QPdfDocument>
#include <QPointer>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavoni {

namespace {

const QString pdfInfoTag = QStringLiteral("[PdfInfo] ");

} // namespace

int readPdfPageCount(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return 0;
    // Opened without waiting and checked on the descriptor itself: a FIFO named ".pdf" would otherwise block the
    // open until someone writes to it, and a file swapped after the check cannot slip in.
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat info
    {
    };
    int count = 0;
    // When the check fails or the file is not a regular one, the count stays 0 and the descriptor
    // is still closed below.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        QPdfDocument document;
        // Descriptor 7 becomes "/proc/self/fd/7", which leads to the file just checked whatever
        // the original path names by now. The descriptor must stay open until the document is done
        // with it.
        document.load(QStringLiteral("/proc/self/fd/%1").arg(fd));
        if (document.error() == QPdfDocument::Error::None)
            count = document.pageCount();
    }
    ::close(fd);
    return count;
}

// Owned jointly by the service and its workers, so a detached worker can finish after the service
// is gone. `count` and `service` are set before the first worker starts.
struct PdfInfo::Shared
{
    PageCounter count;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::pair<int, QString>> queue;
    std::vector<std::pair<int, int>> finished;
    // Includes a worker whose place enqueue() has reserved but whose thread has not begun yet.
    int workers = 0;
    int idle = 0;
    bool alive = true;
    QPointer<PdfInfo> service;

    void runWorker(const std::shared_ptr<Shared> &self)
    {
        std::unique_lock lock(mutex);
        for (;;) {
            ++idle;
            // The condition is tested before sleeping, so a job queued while this worker was
            // starting or counting is picked up even though no notification reached it.
            wake.wait(lock, [this] { return !alive || !queue.empty(); });
            --idle;
            if (!alive)
                break;
            auto [request, path] = std::move(queue.front());
            queue.pop_front();
            // Counting runs unlocked, so new calls can be queued and other workers can go on
            // meanwhile.
            lock.unlock();
            const int pages = count(path);
            lock.lock();
            // Posted under the lock: once the service said it is gone, nothing more is posted to it.
            if (alive) {
                finished.emplace_back(request, pages);
                QMetaObject::invokeMethod(service.data(),
                    async::guarded(pdfInfoTag, [service = service] { service->deliverResults(); }),
                    Qt::QueuedConnection);
            }
        }
        --workers;
        (void)self;
    }
};

PdfInfo::PdfInfo(channels::Messenger &hostEnd, Seams seams, QObject *parent)
    : QObject(parent)
    , m_channel(hostEnd, QString::fromLatin1(kPdfInfoChannel))
    , m_seams(std::move(seams))
    , m_shared(std::make_shared<Shared>())
{
    if (!m_seams.startThread)
        m_seams.startThread = [](std::function<void()> body) { return std::thread(std::move(body)); };
    m_shared->count = m_seams.count ? m_seams.count : PageCounter(&readPdfPageCount);
    m_shared->service = this;
    m_channel.setMethodCallHandler(
        [this](const channels::MethodCall &call, channels::MethodResult result) { onMethodCall(call, result); });
}

PdfInfo::~PdfInfo()
{
    // No new call may come in while the shared part is shut down. Clearing `alive` under the lock
    // and then waking the workers makes the idle ones leave their loop.
    m_channel.setMethodCallHandler({});
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->alive = false;
        m_shared->queue.clear();
        m_shared->finished.clear();
    }
    m_shared->wake.notify_all();
    // Left unanswered: the engine goes next. A worker still counting keeps the shared part alive and drops its
    // result when it ends.
    m_pending.clear();
}

void PdfInfo::onMethodCall(const channels::MethodCall &call, channels::MethodResult result)
{
    if (call.method != QLatin1String("pageCount")) {
        result.notImplemented();
        return;
    }
    const QString path = call.arguments.isMap() ? call.arguments[u"path"].toString().value_or(QString()) : QString();
    if (path.isEmpty()) {
        result.success();
        return;
    }
    const int request = ++m_nextRequest;
    // Filed before enqueue(), because expire() must find the call to answer it when no worker can
    // take the job.
    m_pending.insert_or_assign(request, std::move(result));
    if (!enqueue(request, path)) {
        expire(request);
        return;
    }
    // The limit starts now, so time spent waiting in the queue counts towards it.
    QTimer::singleShot(m_seams.limit, this, async::guarded(pdfInfoTag, [this, request] { expire(request); }));
}

bool PdfInfo::enqueue(int request, const QString &path)
{
    bool startOne = false;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->queue.emplace_back(request, path);
        // The place is reserved under the lock, so the workers never exceed kWorkers. With four
        // busy, a fifth job just waits until one of them returns to the queue.
        startOne = m_shared->idle == 0 && m_shared->workers < kWorkers;
        if (startOne)
            ++m_shared->workers;
    }
    if (!startOne) {
        m_shared->wake.notify_one();
        return true;
    }
    try {
        std::thread worker = m_seams.startThread([shared = m_shared] { shared->runWorker(shared); });
        worker.detach();
        return true;
    } catch (...) {
        std::lock_guard lock(m_shared->mutex);
        --m_shared->workers;
        if (m_shared->workers > 0)
            return true; // the running workers will come to it
        // The caller answers this request at once, so its job must not stay behind for a later
        // worker.
        std::erase_if(m_shared->queue, [request](const auto &job) { return job.first == request; });
        return false;
    }
}

void PdfInfo::deliverResults()
{
    std::vector<std::pair<int, int>> finished;
    {
        std::lock_guard lock(m_shared->mutex);
        // Takes the whole batch, so the lock is not held while answering. One run may deliver
        // several results, and the runs posted for them then find an empty list.
        finished.swap(m_shared->finished);
    }
    for (const auto &[request, pages] : finished) {
        const auto found = m_pending.find(request);
        if (found == m_pending.end())
            continue; // answered with null when it took too long
        const channels::MethodResult result = std::move(found->second);
        m_pending.erase(found);
        if (pages >= 1)
            result.success(std::int32_t(pages));
        else
            result.success();
    }
}

// Does nothing for a call already answered. The count itself is not stopped; its worker stays busy
// until it ends.
void PdfInfo::expire(int request)
{
    const auto found = m_pending.find(request);
    if (found == m_pending.end())
        return;
    const channels::MethodResult result = std::move(found->second);
    m_pending.erase(found);
    result.success();
}

} // namespace tavoni
