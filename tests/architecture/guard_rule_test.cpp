/*
 * Runs checkGuards on small source trees written out as strings and compares what it reports with
 * an exact list, then runs it on the real source tree, where a single finding fails the build's
 * tests. Two table-driven tests split the rules between them: the first covers lambdas,
 * QML-callable methods and the allow-list, the second covers lifecycle bodies, property setters
 * and member pointers. Each table opens with a tree that must yield nothing, so that a rule grown
 * too strict fails as well as one grown too lax. The planted code is read as text by brackets and
 * words, so it need not compile or declare what it uses.
 */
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

// The clean tree holds one near miss per exemption. Connecting to the signal changed, to reload
// (one guard call) or to deleteLater (declared by no planted class) passes. The unguarded relayout
// passes because it is a private slot and reaches connect only inside guarded(). The two-parameter
// open is unguarded too, but its signature differs from the invokable one, so bodiesOf leaves it
// out. NoteStore is neither registered nor under views or widgets, and Point has no Q_OBJECT, so
// their invokables are not judged.
TEST(GuardRuleCheck, ReportsEachPlaceWhereQtCallsInUnguarded)
{
    const struct
    {
        // Shown by SCOPED_TRACE when the case fails; it has no part in the check.
        const char *name;
        // Paths decide which rules apply, so moving a planted file can change its findings.
        // DialogBridge has no QML registration macro and is judged only because it lies under
        // app/widgets. In the third tree title() is reported although it calls guard, since a
        // return statement follows that call and the body is no longer one guard call.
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
    connect(m_list, &List::reset, this, async::guarded(kTag, this, &NotesTab::relayout));
    connect(m_list, &List::reset, this, &NotesTab::changed);
    connect(m_list, &List::reset, this, &NotesTab::deleteLater);
    connect(m_list, &List::reset, this, &QQuickItem::update);
    connect(m_list, &List::reset, this, &NotesTab::reload);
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
                "QObject QML calls",
            } },
    };
    for (const auto &c : cases) {
        // The trace lasts for one pass of the loop, so a failure names its own case only.
        SCOPED_TRACE(c.name);
        // Compares whole lists, so an extra, missing or reordered finding fails. In the allow-list
        // case this shows that setWide, listed without a reason, yields that one complaint and not
        // a second about its unguarded body: the entry still counts as a match. EXPECT lets the
        // remaining cases run after a mismatch.
        EXPECT_EQ(findingsIn(c.tree, checkGuards), c.reported);
    }
}

// An item QML builds, with properties QML writes and a base of ours whose slot a connection may name.
const char *const kPanelHeader = R"src(#pragma once
class PanelBase : public QQuickItem
{
    Q_OBJECT
protected:
    void refresh();
};

class Panel : public PanelBase
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString lectureId READ lectureId WRITE setLectureId NOTIFY lectureIdChanged)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity NOTIFY opacityChanged)
    Q_PROPERTY(bool wide READ wide WRITE setWide NOTIFY wideChanged)

public:
    void setLectureId(const QString &id);
    void setCount(int count)
    {
        if (m_count == count)
            return;
        m_count = count;
        emit countChanged();
    }
    void setOpacity(double opacity);
    void setWide(bool wide) { guard(kTag, [&] { m_wide = wide; relayout(); }); }

protected:
    void classBegin() override;
    void componentComplete() override;

Q_SIGNALS:
    void lectureIdChanged();
    void countChanged();
    void opacityChanged();
    void wideChanged();

private:
    void relayout();
    void follow();
};
)src";

// The clean tree pairs each exemption with its limit. setCount and setOpacity need no guard, as
// they only compare, clamp, assign and emit; setWide calls relayout and so needs one. classBegin
// passes without a base call and componentComplete with one, because the base call is optional.
// Panel::relayout may be connected directly since its body is one guard call, while follow has to
// go through guarded(). StoreWatch has Q_OBJECT but no registration macro and lies in
// app/services, so neither its setter nor its invokable is judged.
TEST(GuardRuleCheck, ReportsTheBodiesQmlRunsAndTheMemberFunctionsHandedToQt)
{
    // A connect written inside a guard call is still checked: that guard covers the act of
    // connecting, not the later call of the slot. So Panel::follow is reported in the member
    // function case although componentComplete itself is well formed. Pointers are resolved
    // through base classes, so &Panel::refresh is reported as PanelBase::refresh, the class that
    // declares it. Player is not registered with QML, yet expire is reported, because the callback
    // rule does not look at registration.
    const struct
    {
        const char *name;
        // Some planted headers declare setters whose bodies the tree leaves out. That yields no
        // finding, since checkSetters only walks the bodies it finds, whereas an invokable, a
        // public slot or a member handed to Qt without a body is reported. The last tree repeats
        // withOpacity from the first one without its allow-list entry, so there it must be
        // reported.
        PlantedTree tree;
        std::vector<std::string> reported;
    } cases[] = {
        { "an item whose every entry from Qt is guarded",
            {
                { "app/views/panel/panel.h", kPanelHeader },
                { "app/views/panel/panel.cpp", R"src(
void Panel::setLectureId(const QString &id)
{
    async::guard(kTag, [&] {
        m_lectureId = id;
        m_run->listen(lectureProvider(id));
    });
}

void Panel::setOpacity(double opacity)
{
    if (qFuzzyCompare(m_opacity, opacity))
        return;
    m_opacity = std::clamp(opacity, 0.0, 1.0);
    Q_EMIT opacityChanged();
}

void Panel::classBegin()
{
    async::guard(kTag, [&] { m_run = containerServing(this); });
}

void Panel::componentComplete()
{
    QQuickItem::componentComplete();
    async::guard(kTag, [&] {
        connect(m_run, &Container::replaced, this, &Panel::relayout);
        QTimer::singleShot(0, this, async::guarded(kTag, this, &Panel::follow));
    });
}

void Panel::relayout()
{
    async::guard(kTag, [&] { m_layout->run(); });
}

void Panel::follow() { m_run->listen(m_provider); }
)src" },
                { "app/theme/app_colors.h", R"src(class AppColors : public QObject
{
    Q_OBJECT
    QML_SINGLETON
    QML_ELEMENT
public:
    Q_INVOKABLE QColor withOpacity(const QColor &color, double opacity) const;
};
)src" },
                { "app/theme/app_colors.cpp",
                    "QColor AppColors::withOpacity(const QColor &color, double opacity) const\n{\n"
                    "    return palette::withOpacity(color, opacity);\n}\n" },
                { "app/services/library/store_watch.h", R"src(class StoreWatch : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
public:
    void setPath(const QString &path) { m_db->open(path); }
    Q_INVOKABLE void reload() { m_db->reload(); }
};
)src" },
                { "tests/architecture/guard_allow.txt", "AppColors::withOpacity  pure arithmetic on a colour\n" },
            },
            {} },
        { "bodies QML runs while it builds the item",
            {
                { "app/views/panel/panel.h", kPanelHeader },
                { "app/views/panel/panel.cpp", R"src(void Panel::classBegin()
{
    m_run = containerServing(this);
}

void Panel::componentComplete()
{
    QQuickItem::componentComplete();
    async::guard(kTag, [&] { follow(); });
    relayout();
}
)src" },
                { "app/widgets/sheet.h", R"src(class Sheet : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
public:
    void classBegin() override {}
    void componentComplete() override { m_run->listen(sheetProvider); }
};
)src" },
            },
            {
                "app/views/panel/panel.cpp:1: classBegin() runs while QML builds the item and its body is not one "
                "guard(...) call after the base call",
                "app/views/panel/panel.cpp:6: componentComplete() runs while QML builds the item and its body is not "
                "one guard(...) call after the base call",
                "app/widgets/sheet.h:7: componentComplete() runs while QML builds the item and its body is not one "
                "guard(...) call after the base call",
            } },
        { "setters QML writes that do more than compare, assign and emit",
            {
                { "app/views/panel/panel.h", kPanelHeader },
                { "app/views/panel/panel.cpp", R"src(void Panel::setLectureId(const QString &id)
{
    if (m_lectureId == id)
        return;
    m_lectureId = id;
    m_notes = m_run->listen(notesProvider(id));
    emit lectureIdChanged();
}

void Panel::setOpacity(double opacity)
{
    m_opacity = opacity;
    relayout();
}
)src" },
                { "app/providers/book/book_nav.h", R"src(class BookNav : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    Q_PROPERTY(QString bookId READ bookId WRITE setBookId NOTIFY bookIdChanged)
public:
    void setBookId(const QString &id)
    {
        m_bookId = id.trimmed();
        emit bookIdChanged();
    }
Q_SIGNALS:
    void bookIdChanged();
};
)src" },
            },
            {
                "app/providers/book/book_nav.h:8: BookNav::setBookId is a property setter QML calls; it does more "
                "than compare, assign and emit, and its body is not one guard(...) call",
                "app/views/panel/panel.cpp:1: Panel::setLectureId is a property setter QML calls; it does more than "
                "compare, assign and emit, and its body is not one guard(...) call",
                "app/views/panel/panel.cpp:10: Panel::setOpacity is a property setter QML calls; it does more than "
                "compare, assign and emit, and its body is not one guard(...) call",
            } },
        { "member functions of ours handed to Qt as they are",
            {
                { "app/views/panel/panel.h", kPanelHeader },
                { "app/views/panel/panel.cpp", R"src(void Panel::componentComplete()
{
    QQuickItem::componentComplete();
    async::guard(kTag, [&] {
        connect(m_run, &Container::replaced, this, &Panel::follow);
        connect(m_list, &List::reset, this, &Panel::refresh, Qt::QueuedConnection);
    });
}

void Panel::follow() { m_run->listen(m_provider); }
)src" },
                { "app/services/audio/player.cpp", R"src(void Player::start()
{
    QTimer::singleShot(m_limit, this, &Player::expire);
    m_timer.callOnTimeout(this, &Player::poll);
}

void Player::expire() { m_source->stop(); }
void Player::poll() { async::guard(kTag, [&] { m_source->poll(); }); }
)src" },
                { "app/services/audio/player.h",
                    "class Player : public QObject\n{\n    Q_OBJECT\nprivate:\n    void expire();\n    void "
                    "poll();\n};\n" },
            },
            {
                "app/services/audio/player.cpp:3: Player::expire is handed to Qt and its body is not one guard(...) "
                "call: connect async::guarded(tag, this, &Player::expire) instead",
                "app/views/panel/panel.cpp:5: Panel::follow is handed to Qt and its body is not one guard(...) call: "
                "connect async::guarded(tag, this, &Panel::follow) instead",
                "app/views/panel/panel.cpp:6: PanelBase::refresh is handed to Qt and no body of it was found",
            } },
        { "invokables of QML types outside views and widgets",
            {
                { "app/theme/app_colors.h", R"src(class AppColors : public QObject
{
    Q_OBJECT
    QML_SINGLETON
    QML_ELEMENT
public:
    Q_INVOKABLE QColor withOpacity(const QColor &color, double opacity) const;
    Q_INVOKABLE QColor forRole(const QString &role) const { return m_run->read(paletteProvider).color(role); }
};
)src" },
                { "app/theme/app_colors.cpp",
                    "QColor AppColors::withOpacity(const QColor &color, double opacity) const\n{\n"
                    "    return palette::withOpacity(color, opacity);\n}\n" },
                { "app/providers/book/book_nav.h", R"src(class BookNav : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
public Q_SLOTS:
    void openToc(const QString &bookId) { m_run->read(bookProvider(bookId)).openToc(); }
};
)src" },
            },
            {
                "app/providers/book/book_nav.h:7: BookNav::openToc is called from QML and its body is not one "
                "guard(...) call",
                "app/theme/app_colors.cpp:1: AppColors::withOpacity is called from QML and its body is not one "
                "guard(...) call",
                "app/theme/app_colors.h:8: AppColors::forRole is called from QML and its body is not one guard(...) "
                "call",
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Since the whole list must match, a planted body that breaks a second rule by accident
        // also fails its case. Keep new trees clean in all respects but the one they show.
        EXPECT_EQ(findingsIn(c.tree, checkGuards), c.reported);
    }
}

// Applies the rule to the real app/ and host/ folders. When it fails, wrap the reported body in
// guard, connect through guarded(), or, for a method QML calls, add an allow-list entry with a
// reason. The allow-list does not excuse callbacks, lifecycle bodies or setters.
TEST(GuardRule, EveryEntryFromQtIntoTheSourceTreeIsGuarded)
{
    const fs::path sourceRoot(TAVONI_SOURCE_DIR);
    // Must come before the scan: ASSERT ends the test and prints the path if the root does not
    // hold the allow-list, rather than judging some other directory. Moving the list means
    // changing kGuardAllowList with it.
    ASSERT_TRUE(fs::exists(sourceRoot / kGuardAllowList)) << sourceRoot;
    // ADD_FAILURE does not stop the test, so one run lists all findings.
    for (const GuardViolation &violation : checkGuards(sourceRoot))
        ADD_FAILURE() << describe(violation);
}

} // namespace
} // namespace tavoni::architecture
