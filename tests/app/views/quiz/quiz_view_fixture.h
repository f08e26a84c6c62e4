#pragma once

#include "app/providers/notes/notes_data.h"
#include "app/providers/quiz/quiz_create_count.h"
#include "app/shell/snack_bar_host.h"
#include "app/widgets/frame_scheduler.h"
#include "tests/app/providers/quiz/quiz_notifier_fixture.h"
#include "tests/support/qml_scene.h"

#include <QQuickItem>

#include <memory>
#include <optional>

namespace tavoni::test {

/// The quiz state of `QuizNotifierTest` serving QML: the quiz screens made in its engine find their run there, the
/// creation count kept in the fixture's preferences under a user id the test sets, frames drawn by hand and the
/// snack bars that came on recorded.
class QuizViewTest : public QuizNotifierTest
{
protected:
    void installMore(state::Overrides &overrides) override
    {
        overrides.install(quizCreateCountProvider, [this](state::Ref &) {
            return new state::Service<QuizCreateCount>(
                std::make_unique<QuizCreateCount>(&preferences, [this] { return userId; }));
        });
        overrides.install(lectureNotesProvider, [this](state::Ref &, const QString &) {
            auto *notes = new LectureNotesNotifier;
            notes->start(settled(LectureNotes { QString(), summary, std::nullopt }));
            return notes;
        });
        overrides.install(frameSchedulerProvider,
            [this](state::Ref &) { return state::Service<FrameScheduler>::borrowing(&frames); });
    }
    void SetUp() override
    {
        QuizNotifierTest::SetUp();
        serveAppQml(served->engine, served->container);
        SnackBarHost *host = served->container.read(snackBarHostProvider);
        QObject::connect(host, &SnackBarHost::barChanged, host, [this, host] {
            if (host->visible())
                bars.append(
                    host->message() + (host->actionLabel().isEmpty() ? QString() : " [" + host->actionLabel() + "]"));
        });
    }
    void TearDown() override
    {
        root.reset();
        QuizNotifierTest::TearDown();
    }

    static QCoro::Task<std::optional<LectureNotes>> settled(LectureNotes notes) { co_return notes; }

    /// Makes `body` in an Item of `size` importing QtQuick and the app module, and keeps it as `root`.
    QQuickItem *load(const QByteArray &body, QSize size = QSize(480, 640))
    {
        root = makeQmlItem(served->engine,
            QByteArray("import QtQuick\nimport Tavoni.App\nItem { width: ") + QByteArray::number(size.width())
                + "; height: " + QByteArray::number(size.height()) + "\n" + body + "\n}\n");
        return root.get();
    }
    template<typename T = QQuickItem> T *find(const char *name) const
    {
        return root ? root->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }

    std::optional<QString> userId = QStringLiteral("u1");
    ManualFrameScheduler frames;
    /// The summary every lecture's notes carry.
    QString summary;
    /// Every snack bar that came on, its action's label in brackets.
    QStringList bars;
    std::unique_ptr<QQuickItem> root;
};

} // namespace tavoni::test
