#include "app/services/telemetry/failure_kind.h"

#include "platform/http/request_failure.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace tavoni {

namespace {

QString typeName(const std::type_info &type)
{
    int status = 0;
    const std::unique_ptr<char, void (*)(void *)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : type.name());
}

} // namespace

QString failureKind(const std::exception_ptr &failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const http::RequestFailure &request) {
        QString text = http::kindName(request.kind());
        if (request.hasResponse())
            text += QStringLiteral(", HTTP %1").arg(request.status());
        return text;
    } catch (const std::exception &e) {
        return typeName(typeid(e));
    } catch (...) {
    }
    return QStringLiteral("unknown failure");
}

} // namespace tavoni
