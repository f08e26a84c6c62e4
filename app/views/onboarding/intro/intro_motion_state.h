#pragma once

#include "app/views/onboarding/intro/intro_bar_rows.h"
#include "app/views/onboarding/intro/intro_timeline.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// What the intro's view shows: the current scene's texts and chart, and its progress for the progress bar, over
/// the intro's timeline. Once started or skipped it tells `completed`, once.
class IntroMotionState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(int scene READ scene NOTIFY sceneChanged)
    Q_PROPERTY(int sceneCount READ sceneCount CONSTANT)
    Q_PROPERTY(bool isFinal READ isFinal NOTIFY sceneChanged)
    /// The scene shown, as `sceneAt` gives it.
    Q_PROPERTY(QVariantMap current READ current NOTIFY sceneChanged)
    /// The last chart's bars; kept through the closing scene.
    Q_PROPERTY(QAbstractItemModel *bars READ bars CONSTANT)
    Q_PROPERTY(bool finished READ finished NOTIFY runningChanged)
    /// Where the current scene's progress stands and, while it runs, how many ms it takes to fill.
    Q_PROPERTY(double progressFrom READ progressFrom NOTIFY runningChanged)
    Q_PROPERTY(int remainingMs READ remainingMs NOTIFY runningChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    explicit IntroMotionState(QObject *parent = nullptr);
    /// A state over `lifecycle` (not owned, may be null), started at once; for tests without a view.
    explicit IntroMotionState(AppLifecycleSource *lifecycle, QObject *parent = nullptr);
    ~IntroMotionState() override;

    void classBegin() override { }
    void componentComplete() override;

    int scene() const;
    int sceneCount() const;
    bool isFinal() const;
    QVariantMap current() const { return sceneAt(scene()); }
    QAbstractItemModel *bars() { return &m_bars; }
    bool finished() const;
    double progressFrom() const;
    int remainingMs() const;
    bool running() const;

    /// "시작하기" and "건너뛰기": the intro ends.
    Q_INVOKABLE void finish();
    /// "다시 보기": the first scene again.
    Q_INVOKABLE void replay();
    /// Scene `index` for a view that keeps it while the next one arrives: tag, headlineLines (lines of
    /// { text, emphasised } pieces), badge, source, unit, isFinal and bars (top to bottom: label, value, isOwn,
    /// fill).
    Q_INVOKABLE QVariantMap sceneAt(int index) const;
    /// A value as the charts write it, with thousands separators.
    Q_INVOKABLE QString comma(double value) const;
    /// Whether `width` × `height` draws the side-by-side canvas.
    Q_INVOKABLE bool wideFor(double width, double height) const;

Q_SIGNALS:
    void sceneChanged();
    void runningChanged();
    void completed();

private:
    void startOn(AppLifecycleSource *lifecycle);
    const IntroScene &sceneRecord(int index) const;

    IntroBarRows m_bars;
    IntroTimeline *m_timeline = nullptr;
};

} // namespace tavoni
