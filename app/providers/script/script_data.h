#pragma once

#include "app/models/notes/major.h"
#include "app/models/script_segment.h"
#include "app/models/segment_words.h"
#include "app/providers/script/result_load.h"
#include "platform/state/family.h"

#include <QHash>
#include <QList>
#include <QString>

namespace tavoni {

/// A lecture's script: none while the lecture is not completed or has no stored script.
class ScriptDataNotifier final : public ResultLoad<QList<ScriptSegment>>
{
public:
    using ResultLoad::ResultLoad;
};

/// The major sections of a lecture's notes.
class MajorsDataNotifier final : public ResultLoad<QList<Major>>
{
public:
    using ResultLoad::ResultLoad;
};

/// The word maps of a lecture's script by segment number; empty while the script has no value.
class ScriptWordsNotifier final : public QObject
{
public:
    explicit ScriptWordsNotifier(const QList<ScriptSegment> &segments);

    const QHash<qint64, SegmentWords> &words() const { return m_words; }
    const SegmentWords *wordsOf(qint64 segment) const;

private:
    QHash<qint64, SegmentWords> m_words;
};

/// By lecture id; rebuilt when the lecture's stored result is rewritten or its completion changes.
extern const state::Family<ScriptDataNotifier, QString> scriptDataProvider;
/// By lecture id; rebuilt like the script.
extern const state::Family<MajorsDataNotifier, QString> majorsDataProvider;
/// By lecture id; rebuilt when the script settles.
extern const state::Family<ScriptWordsNotifier, QString> scriptWordsProvider;

} // namespace tavoni
