#include "host/recording/libav.h"

#include "host/recording/audio_error.h"
#include "host/recording/media_log.h"
#include "platform/log/log.h"

#include <QString>

#include <dlfcn.h>

#include <array>
#include <string>

namespace tavoni {

namespace {

const QString libavTag = QStringLiteral("[FFmpeg] ");

/// The libraries by the names of the major versions this program was built against.
std::array<std::string, 4> libraryNames()
{
    return { "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR),
        "libswresample.so." + std::to_string(LIBSWRESAMPLE_VERSION_MAJOR),
        "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR),
        "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR) };
}

[[noreturn]] void failLoading(const QString &what)
{
    log::write(libavTag + QStringLiteral("미디어 라이브러리를 불러오지 못함: ") + what);
    throw AudioError(AudioErrorCode::Unsupported, "미디어 라이브러리 초기화 실패");
}

/// The four libraries, opened in order; each is closed again when this goes unless it was kept.
class OpenLibraries
{
public:
    OpenLibraries()
    {
        const std::array<std::string, 4> names = libraryNames();
        for (std::size_t i = 0; i < names.size(); ++i) {
            m_handles[i] = ::dlopen(names[i].c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!m_handles[i]) {
                const QString error = QString::fromLocal8Bit(::dlerror());
                close();
                failLoading(error);
            }
        }
    }
    ~OpenLibraries() { close(); }
    OpenLibraries(const OpenLibraries &) = delete;
    OpenLibraries &operator=(const OpenLibraries &) = delete;

    /// Every function, or an AudioError naming the first one missing.
    LibAv functions() const
    {
        const auto find = [this](const char *name) -> void * {
            for (void *handle : m_handles) {
                if (void *symbol = ::dlsym(handle, name))
                    return symbol;
            }
            failLoading(QString::fromLatin1(name));
        };
        LibAv lib;
#define TAVONI_LIBAV_FIND(name) lib.name = reinterpret_cast<decltype(lib.name)>(find(#name));
        TAVONI_LIBAV_FUNCTIONS(TAVONI_LIBAV_FIND)
#undef TAVONI_LIBAV_FIND
        return lib;
    }

    /// Never closed: the functions stay in use until the process ends.
    void keep()
    {
        m_handles.fill(nullptr);
    }

private:
    void close()
    {
        // Last opened first, so each library goes after those that need it.
        for (auto it = m_handles.rbegin(); it != m_handles.rend(); ++it) {
            if (*it)
                ::dlclose(*it);
            *it = nullptr;
        }
    }

    std::array<void *, 4> m_handles {};
};

LibAv load()
{
    OpenLibraries libraries;
    LibAv lib = libraries.functions();
    libraries.keep();
    return lib;
}

} // namespace

const LibAv &libav()
{
    // A failed load leaves the static unmade, so the next call tries again.
    static const LibAv loaded = [] {
        LibAv lib = load();
        routeMediaLog(lib);
        return lib;
    }();
    return loaded;
}

bool hasEncoder(const std::string &name)
{
    // Opened only for the question: every library the codecs pull in stays mapped for as long as they are open.
    const OpenLibraries libraries;
    return libraries.functions().avcodec_find_encoder_by_name(name.c_str()) != nullptr;
}

} // namespace tavoni
