#pragma once

#include "app/views/detail/tabs/script/script_tab_rows.h"
#include "app/widgets/value_list_model.h"

#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// The subsections of one major card of the grouped script as rows (role `subsection`), known by their id, so a new
/// major redraws only the blocks that changed.
class ScriptSubsections : public ValueListModel<ScriptSubsectionBlock>
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavoni::ScriptMajorBlock major READ major WRITE setMajor NOTIFY majorChanged)

public:
    explicit ScriptSubsections(QObject *parent = nullptr);

    ScriptMajorBlock major() const { return m_major; }
    void setMajor(const ScriptMajorBlock &major);

Q_SIGNALS:
    void majorChanged();

private:
    ScriptMajorBlock m_major;
};

/// The rows of one subsection's segments (role `line`), known by their segment id.
class ScriptLines : public ValueListModel<ScriptLine>
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavoni::ScriptSubsectionBlock subsection READ subsection WRITE setSubsection NOTIFY subsectionChanged)

public:
    explicit ScriptLines(QObject *parent = nullptr);

    ScriptSubsectionBlock subsection() const { return m_subsection; }
    void setSubsection(const ScriptSubsectionBlock &subsection);
    /// Brings the rows to `lines`, each known by its segment id.
    void setLines(QList<ScriptLine> lines);

Q_SIGNALS:
    void subsectionChanged();

private:
    ScriptSubsectionBlock m_subsection;
};

} // namespace tavoni
