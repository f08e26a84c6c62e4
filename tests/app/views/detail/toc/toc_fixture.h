#pragma once

// A lecture's small sections tree for the table of contents' tests: the first major with two subsections, the
// second without any, the third without a heading in the notes.

#include "app/models/notes/major.h"

#include <QList>
#include <QString>

namespace tavoni::test {

inline QList<Major> tocMajors()
{
    return {
        { QStringLiteral("극한"), 0, { { 3, 1, QStringLiteral("정의") }, { 7, 30, QStringLiteral("성질") } } },
        { QStringLiteral("미분"), 60, {} },
        { QStringLiteral("적분"), 120, {} },
    };
}

inline QString tocNotes()
{
    return QStringLiteral("## 극한\n본문\n### 정의\n가\n## 미분\n나\n");
}

} // namespace tavoni::test
