#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tavoni {

class NavigationNotifier;

/// What a tour step waits for the user to do.
enum class TourAction { none, chat, quiz };

/// One step of the guided tour.
struct TourStep
{
    QString title;
    /// May hold "{menu}", which the panel draws as the detail screen's more icon.
    QString body;
    /// The body when the tour's end offers PDF.
    std::optional<QString> bodyWithPdf;
    TourAction action = TourAction::none;
    /// The text once the user did the step's action.
    std::optional<QString> afterAction;
    /// Shows the step's tab on the lecture; none for a step that leaves the screen as it is.
    std::function<void(NavigationNotifier &navigation, const QString &lectureId)> enter;
};

/// The tour's steps, in order.
const QList<TourStep> &introTourSteps();

} // namespace tavoni
