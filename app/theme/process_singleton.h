#pragma once

#include <QQmlEngine>

namespace tavoni {

/// The one instance of a QML singleton that C++ reads too: `class AppColors : public QObject,
/// public ProcessSingleton<AppColors>`. QML takes the same instance through `create` and never owns it.
/// `T` needs a public constructor taking the parent.
template<class T> class ProcessSingleton
{
public:
    static T &instance()
    {
        static T one(nullptr);
        return one;
    }

    static T *create(QQmlEngine *, QJSEngine *)
    {
        T *one = &instance();
        QQmlEngine::setObjectOwnership(one, QQmlEngine::CppOwnership);
        return one;
    }
};

} // namespace tavoni
