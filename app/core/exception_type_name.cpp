/*
 * Names the type of a captured failure. It is rethrown to get at the type: standard exceptions go
 * through typeid, others through the C++ ABI where that is available, and readable() demangles the
 * result.
 */
#include "app/core/exception_type_name.h"

#include <cstdlib>
#include <typeinfo>

#if defined(__GNUC__)
#include <cxxabi.h>
#endif

namespace tavoni {

namespace {

QString readable(const std::type_info &type)
{
#if defined(__GNUC__)
    int status = 0;
    char *demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled : type.name());
    // The demangled buffer is allocated with malloc and belongs to the caller. It is freed after
    // the copy into name; freeing null does nothing.
    std::free(demangled);
    return name;
#else
    return QString::fromLatin1(type.name());
#endif
}

} // namespace

QString exceptionTypeName(const std::exception_ptr &failure)
{
    if (!failure)
        return QStringLiteral("unknown");
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        // typeid on a reference to a polymorphic class gives the thrown type, not std::exception.
        return readable(typeid(e));
    } catch (...) {
#if defined(__GNUC__)
        if (const std::type_info *type = abi::__cxa_current_exception_type())
            return readable(*type);
#endif
        return QStringLiteral("unknown");
    }
}

} // namespace tavoni
