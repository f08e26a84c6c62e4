/*
 * Turns one value handed in by QML into list rows. Each setter drops a value equal to the stored
 * one, stores the new one, brings the rows to it by id and only then signals the change.
 */
#include "app/views/detail/tabs/script/script_blocks.h"

#include "platform/async/guard.h"

namespace tavoni {

namespace {

const QString scriptBlocksTag = QStringLiteral("[ScriptSubsections] ");

} // namespace

ScriptSubsections::ScriptSubsections(QObject *parent)
    : ValueListModel<ScriptSubsectionBlock>("subsection", parent)
{
}

void ScriptSubsections::setMajor(const ScriptMajorBlock &major)
{
    async::guard(scriptBlocksTag, [&] {
        if (major == m_major)
            return;
        // Stored before the rows change, so whoever reads the property during the row updates
        // already gets the new major.
        m_major = major;
        setRows(major.subsections,
            [](const ScriptSubsectionBlock &a, const ScriptSubsectionBlock &b) { return a.id == b.id; });
        Q_EMIT majorChanged();
    });
}

ScriptLines::ScriptLines(QObject *parent)
    : ValueListModel<ScriptLine>("line", parent)
{
}

void ScriptLines::setSubsection(const ScriptSubsectionBlock &subsection)
{
    async::guard(scriptBlocksTag, [&] {
        if (subsection == m_subsection)
            return;
        m_subsection = subsection;
        setLines(subsection.lines);
        Q_EMIT subsectionChanged();
    });
}

void ScriptLines::setLines(QList<ScriptLine> lines)
{
    // Matching by id lets a line whose content changed keep its row.
    setRows(std::move(lines), [](const ScriptLine &a, const ScriptLine &b) { return a.id == b.id; });
}

} // namespace tavoni
