#pragma once

#include "platform/state/provider.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace tavoni {

class NavigationNotifier;

/// The answer side of the question a lecture's solver shows: which solve item it belongs to, the option chosen and
/// whether the side is open.
struct QuizAnswerUi
{
    /// `QuizSolveItem::itemKey` of the question.
    QString itemKey;
    std::optional<QString> selected;
    bool expanded = false;

    /// The same answer with its side open.
    QuizAnswerUi opened() const { return { itemKey, selected, true }; }

    friend bool operator==(const QuizAnswerUi &, const QuizAnswerUi &) = default;
};

/// Per lecture, the answer side of the question its solver shows, so that the side survives the pane being made
/// again (a change of layout, the side pane switched) while the lecture stays in its solving view. An entry is
/// dropped when its lecture leaves the solving view, whichever way it left. Each change publishes a new map.
class QuizAnswerUiNotifier : public QObject
{
    Q_OBJECT

public:
    using Entries = QHash<QString, QuizAnswerUi>;

    /// Prunes by `navigation` as long as that one lives.
    explicit QuizAnswerUiNotifier(NavigationNotifier *navigation);

    const Entries &state() const { return m_state; }

    /// The lecture's entry when it belongs to `itemKey`; an entry of another question counts as none.
    std::optional<QuizAnswerUi> valueFor(const QString &lectureId, const QString &itemKey) const;
    /// Opens the answer side of the question with `answer` marked.
    void select(const QString &lectureId, const QString &itemKey, const QString &answer);
    /// Opens the answer side of the question, keeping an option chosen on it before.
    void expand(const QString &lectureId, const QString &itemKey);
    void clear(const QString &lectureId);

Q_SIGNALS:
    void stateChanged();

private:
    void prune();
    void publish(Entries next);

    QPointer<NavigationNotifier> m_navigation;
    Entries m_state;
};

/// For the run; it watches the navigation state, so it starts empty again whenever that one is made anew.
extern const state::Provider<QuizAnswerUiNotifier> quizAnswerUiProvider;

} // namespace tavoni
