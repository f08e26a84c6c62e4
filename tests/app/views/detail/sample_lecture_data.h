/*
 * Reads the Markdown and JSON files bundled as Qt resources and turns them into the app's models,
 * so a test can compare a screen with content it loads itself. The readers all take their bytes
 * from sampleFile; the list readers add sampleList and build one model per element, in file order.
 * Nothing is cached, so each call reads and parses again.
 */
#pragma once

// The bundled sample lecture's result files, read as the app's own readers read a server's result.

#include "app/core/list_parse_ledger.h"
#include "app/models/notes/core_box.h"
#include "app/models/notes/major.h"
#include "app/models/script_segment.h"

#include <QFile>
#include <QJsonDocument>
#include <QList>
#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

namespace tavoni::test {

inline QByteArray sampleFile(const char *file)
{
    QFile bundled(QStringLiteral(":/assets/sample_lecture/") + QLatin1String(file));
    // A file that cannot be opened is recorded as a test failure, but reading goes on and yields
    // empty bytes, so callers then get empty lists or strings. ASSERT_TRUE would not compile here,
    // as it needs a function returning void.
    EXPECT_TRUE(bundled.open(QIODevice::ReadOnly)) << file;
    return bundled.readAll();
}

inline QVariantList sampleList(const char *file, const char *key = nullptr)
{
    const QVariant json = QJsonDocument::fromJson(sampleFile(file)).toVariant();
    // Without a key the root itself must be the array, as for boxes.json; with one, the array sits
    // under that key in a root object. A missing key or another shape gives an empty list, not an
    // error.
    return key ? json.toMap().value(QLatin1String(key)).toList() : json.toList();
}

inline QList<ScriptSegment> sampleScript()
{
    ListParseLedger ledger;
    QList<ScriptSegment> segments;
    for (const QVariant &item : sampleList("script.json", "segments"))
        segments.append(ScriptSegment::fromJson(ledger, item));
    return segments;
}

inline QList<Major> sampleMajors()
{
    ListParseLedger ledger;
    QList<Major> majors;
    for (const QVariant &item : sampleList("sections.json", "sections"))
        majors.append(Major::fromJson(ledger, item));
    return majors;
}

inline QList<CoreBox> sampleBoxes()
{
    QList<CoreBox> boxes;
    for (const QVariant &item : sampleList("boxes.json"))
        boxes.append(CoreBox::fromJson(item));
    return boxes;
}

inline QString sampleDetailedNotes()
{
    return QString::fromUtf8(sampleFile("detailed_notes.md"));
}

inline QString sampleSummary()
{
    return QString::fromUtf8(sampleFile("summary.md"));
}

} // namespace tavoni::test
