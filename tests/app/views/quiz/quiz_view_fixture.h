#pragma once

#include "app/providers/notes/notes_data.h"
#include "app/providers/quiz/quiz_create_count.h"
#include "app/shell/snack_bar_host.h"
#include "app/widgets/frame_scheduler.h"
#include "tests/app/providers/quiz/quiz_notifier_fixture.h"
#include "tests/doubles/manual_frame_scheduler.h"
#include "tests/support/qml_scene.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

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
            notes->start(settled(LectureNotes { detailed, summary, std::nullopt }));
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
        window.reset();
        // A load the screens started may still wait for the server; it must not outlive the repository.
        await(quiz().loadSessions(lecture));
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
    /// Makes `body` as `load` does and shows it in an offscreen window of `size`.
    QQuickItem *show(const QByteArray &body, QSize size = QSize(1280, 800))
    {
        root.reset();
        if (!window)
            window = std::make_unique<QQuickWindow>();
        if (!load(body, size))
            return nullptr;
        window->resize(size);
        root->setParentItem(window->contentItem());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        drainEvents();
        return root.get();
    }
    /// The visible item named `name` in the visual tree (items made by repeaters, switchers and popups included),
    /// else a hidden one, else null.
    QQuickItem *findVisual(const char *name) const
    {
        QQuickItem *top = window ? window->contentItem() : root.get();
        QQuickItem *hidden = nullptr;
        QList<QQuickItem *> pending { top };
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (!item)
                continue;
            if (item->objectName() == QLatin1String(name)) {
                if (item->isVisible())
                    return item;
                if (!hidden)
                    hidden = item;
            }
            pending.append(item->childItems());
        }
        return hidden;
    }
    /// Saves what the window shows as `name`.png under $TAVONI_SCREENSHOT_DIR, for a person to look at.
    void saveScreenshot(const char *name)
    {
        const QByteArray dir = qgetenv("TAVONI_SCREENSHOT_DIR");
        if (dir.isEmpty() || !window)
            return;
        QDir().mkpath(QString::fromUtf8(dir));
        window->grabWindow().save(QDir(QString::fromUtf8(dir)).filePath(QString::fromLatin1(name) + ".png"));
    }

    std::optional<QString> userId = QStringLiteral("u1");
    ManualFrameScheduler frames;
    /// The summary and the detailed notes every lecture's notes carry.
    QString summary;
    QString detailed;
    /// Every snack bar that came on, its action's label in brackets.
    QStringList bars;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> root;
};

} // namespace tavoni::test
