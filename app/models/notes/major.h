#pragma once

#include "app/core/list_parse_ledger.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace tavoni {

/// One subsection of a major section; its id is the id of the script segment it starts at.
struct Subsection
{
    qint64 id = 0;
    /// Seconds from the start of the recording.
    double start = 0;
    QString title;

    /// Reads {"id": integer, "start": number, "title": text}; throws FormatError on anything else.
    static Subsection fromJson(const QVariant &json);

    friend bool operator==(const Subsection &, const Subsection &) = default;
};

/// One major section of a lecture's table of contents.
struct Major
{
    QString title;
    /// Seconds from the start of the recording.
    double start = 0;
    QList<Subsection> subsections;

    /// Reads {"title": text, "start": number, "subsections": list?}; throws FormatError on a missing or mistyped
    /// title or start. Unreadable subsections are left out and counted in `ledger` under the scope of the list
    /// being read.
    static Major fromJson(ListParseLedger &ledger, const QVariant &json);

    friend bool operator==(const Major &, const Major &) = default;
};

} // namespace tavoni
