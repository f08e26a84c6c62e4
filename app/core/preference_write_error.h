#pragma once

#include <QString>

#include <stdexcept>

namespace tavoni {

/// The preference store did not keep a value the user chose.
class PreferenceWriteError : public std::runtime_error
{
public:
    explicit PreferenceWriteError(const QString &key)
        : std::runtime_error("could not store the preference " + key.toStdString())
    {
    }
};

} // namespace tavoni
