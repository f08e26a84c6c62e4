#pragma once

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace test {

/// A notes file from tests/fixtures/notes, read byte for byte as UTF-8.
inline QString notesFixture(const char *name)
{
    QFile file(QStringLiteral(TAVONI_NOTES_FIXTURES "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name;
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace test
