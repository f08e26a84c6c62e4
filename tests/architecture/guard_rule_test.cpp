#include "tests/architecture/guard_rule.h"

#include "tests/architecture/planted_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavoni::architecture {
namespace {

namespace fs = std::filesystem;

// A view object whose methods QML calls, with bodies in the .cpp and in the header, beside an overload QML does not
// call.
const char *const kNotesHeader = R"src(#pragma once
class NotesTab : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    Q_INVOKABLE void open(const QString &id);
    Q_INVOKABLE QString title() const;
    Q_INVOKABLE int count() const { return guard(kTag, [&] { return m_count; }); }
    Q_INVOKABLE void setWide(bool wide) { m_wide = wide; }

public Q_SLOTS:
    void reload();

private Q_SLOTS:
    void relayout();

Q_SIGNALS:
    void changed();

private:
    void open(const QString &id, int line);

    int m_count = 0;
    bool m_wide = false;
};
)src";

TEST(GuardRuleCheck, ReportsEachPlaceWhereQtCallsInUnguarded)
{
    const struct
    {
        const char *name;
        PlantedTree tree;
        std::vector<std::string> reported;
    } cases[] = {
        { "a tree where every entry from Qt is guarded",
            {
                { "app/views/notes/notes_tab.h", kNotesHeader },
                { "app/views/notes/notes_tab.cpp", R"src(
// connect(a, &A::b, this, [this] { reload(); }) in a comment is no call.
NotesTab::NotesTab(QObject *parent) : QObject(parent)
{
    connect(m_list, &List::changed, this, async::guarded(kTag, [this] { reload(); }));
    connect(m_list, &List::reset, this, &NotesTab::relayout);
    QTimer::singleShot(0, this, guarded(kTag, [] {}));
    const QString text = "connect(a, b, [] {})";
}

void NotesTab::open(const QString &id)
{
    async::guard(kTag, [&] { m_model->open(id); });
}

QString NotesTab::title() const
{
    return async::guard(kTag, [&] { return m_provider->read().title; });
}

void NotesTab::reload()
{
    tavoni::async::guard(kTag, [this] {
        if (m_count > 0)
            relayout();
    });
}

void NotesTab::relayout() { m_layout->run(); }

void NotesTab::open(const QString &id, int line)
{
    m_model->open(id, line);
}
)src" },
                { "app/services/notes/note_store.h",
                    "class NoteStore : public QObject\n{\n    Q_OBJECT\npublic:\n"
                    "    Q_INVOKABLE void save() { m_db->write(); }\n};\n" },
                { "app/widgets/point.h",
                    "struct Point\n{\n    Q_GADGET\npublic:\n    Q_INVOKABLE double length() const { return 0; "
                    "}\n};\n" },
                { "tests/architecture/guard_allow.txt",
                    "# QML-called methods that cannot throw\nNotesTab::setWide  stores a bool\n" },
            },
            {} },
        { "lambdas handed to Qt without guarded",
            {
                { "app/providers/audio.cpp", R"src(void AudioNotifier::follow(AudioPlayer *player)
{
    connect(player, &AudioPlayer::errorOccurred, this, [this] { onPlayerError(); });
    QObject::connect(reply, &QObject::destroyed, [transfer] { transfer->end(); });
    connect(player, &AudioPlayer::durationChanged, this,
        [this](milliseconds duration) { m_duration = duration; }, Qt::QueuedConnection);
}
)src" },
                { "host/media/pdf_info.cpp", R"src(void PdfInfo::start(int request)
{
    const auto expire = [this, request] { finish(request); };
    QTimer::singleShot(m_limit, this, expire);
    QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection);
    m_timer.callOnTimeout(this, [this] { poll(); });
    connect(&m_timer, &QTimer::timeout, this, std::move(expire));
}
)src" },
            },
            {
                "app/providers/audio.cpp:3: a lambda handed to connect() without guarded(): what it throws ends in "
                "Qt's frames",
                "app/providers/audio.cpp:4: a lambda handed to connect() without guarded(): what it throws ends in "
                "Qt's frames",
                "app/providers/audio.cpp:6: a lambda handed to connect() without guarded(): what it throws ends in "
                "Qt's frames",
                "host/media/pdf_info.cpp:4: a lambda handed to singleShot() without guarded(): what it throws ends "
                "in Qt's frames",
                "host/media/pdf_info.cpp:5: a lambda handed to invokeMethod() without guarded(): what it throws ends "
                "in Qt's frames",
                "host/media/pdf_info.cpp:6: a lambda handed to callOnTimeout() without guarded(): what it throws "
                "ends in Qt's frames",
                "host/media/pdf_info.cpp:7: a lambda handed to connect() without guarded(): what it throws ends in "
                "Qt's frames",
            } },
        { "methods QML calls whose bodies are not one guard call",
            {
                { "app/views/notes/notes_tab.h", kNotesHeader },
                { "app/views/notes/notes_tab.cpp", R"src(void NotesTab::open(const QString &id)
{
    m_model->open(id);
}

QString NotesTab::title() const
{
    async::guard(kTag, [&] { m_title = m_provider->read().title; });
    return m_title;
}
)src" },
                { "app/widgets/app_dialog.cpp", R"src(class DialogBridge : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    void answer(int index)
    {
        m_answers->take(index);
    }
};
)src" },
            },
            {
                "app/views/notes/notes_tab.cpp:1: NotesTab::open is called from QML and its body is not one "
                "guard(...) call",
                "app/views/notes/notes_tab.cpp:6: NotesTab::title is called from QML and its body is not one "
                "guard(...) call",
                "app/views/notes/notes_tab.h:11: NotesTab::setWide is called from QML and its body is not one "
                "guard(...) call",
                "app/views/notes/notes_tab.h:14: NotesTab::reload is called from QML and no body of it was found",
                "app/widgets/app_dialog.cpp:5: DialogBridge::answer is called from QML and its body is not one "
                "guard(...) call",
            } },
        { "an allow-list that says more than it needs",
            {
                { "app/views/notes/notes_tab.h", kNotesHeader },
                { "app/views/notes/notes_tab.cpp", R"src(void NotesTab::open(const QString &id)
{
    async::guard(kTag, [&] { m_model->open(id); });
}

QString NotesTab::title() const
{
    return async::guard(kTag, [&] { return m_provider->read().title; });
}

void NotesTab::reload()
{
    async::guard(kTag, [this] { m_model->reload(); });
}
)src" },
                { "tests/architecture/guard_allow.txt",
                    "NotesTab::setWide\nNotesTab::count  returns a member\nNotesTab::close  closes the tab\n" },
            },
            {
                "tests/architecture/guard_allow.txt:1: NotesTab::setWide is allowed without a reason",
                "tests/architecture/guard_allow.txt:2: NotesTab::count is guarded; it needs no place on the "
                "allow-list",
                "tests/architecture/guard_allow.txt:3: NotesTab::close names no Q_INVOKABLE or public slot of a "
                "QObject under app/views or app/widgets",
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(findingsIn(c.tree, checkGuards), c.reported);
    }
}

TEST(GuardRule, EveryEntryFromQtIntoTheSourceTreeIsGuarded)
{
    const fs::path sourceRoot(TAVONI_SOURCE_DIR);
    ASSERT_TRUE(fs::exists(sourceRoot / kGuardAllowList)) << sourceRoot;
    for (const GuardViolation &violation : checkGuards(sourceRoot))
        ADD_FAILURE() << describe(violation);
}

} // namespace
} // namespace tavoni::architecture
