#pragma once

#include "platform/channels/method_channel.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <thread>

namespace tavoni {

/// The page-count service's channel.
inline constexpr const char *kPdfInfoChannel = "com.tavoni.app/pdf_info";

/// Reads the page count of the PDF at an absolute path: the count, or 0 when it cannot be read (missing, not a
/// regular file, not a PDF, damaged, locked by a password). Never blocks on a FIFO. Any thread.
int readPdfPageCount(const QString &path);

/// Serves "pageCount" on "com.tavoni.app/pdf_info": the app asks before it offers or uploads a document. Counts
/// run on a few shared worker threads, answers come on the UI thread in the order the counts finish, and every
/// failure, a count that takes too long included, is answered with null. Made and destroyed on the UI thread.
class PdfInfo : public QObject
{
    Q_OBJECT

public:
    static constexpr int kWorkers = 4;

    /// Starts a worker thread; throws (std::system_error) when no thread can be had.
    using ThreadStarter = std::function<std::thread(std::function<void()>)>;
    using PageCounter = std::function<int(const QString &path)>;

    struct Seams
    {
        PageCounter count;
        ThreadStarter startThread {};
        /// A count not done by then is answered with null; its late result is dropped.
        std::chrono::milliseconds limit = std::chrono::seconds(30);
    };

    explicit PdfInfo(channels::Messenger &hostEnd)
        : PdfInfo(hostEnd, Seams {})
    {
    }
    PdfInfo(channels::Messenger &hostEnd, Seams seams, QObject *parent = nullptr);
    ~PdfInfo() override;

private:
    struct Shared;

    void onMethodCall(const channels::MethodCall &call, channels::MethodResult result);
    /// False when the call could be handed to no worker at all.
    bool enqueue(int request, const QString &path);
    void deliverResults();
    void expire(int request);

    channels::MethodChannel m_channel;
    Seams m_seams;
    std::shared_ptr<Shared> m_shared;
    std::map<int, channels::MethodResult> m_pending;
    int m_nextRequest = 0;
};

} // namespace tavoni
