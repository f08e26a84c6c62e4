#pragma once

#include "app/models/intro_tour.h"

#include <QString>

namespace tavoni {

/// The exit's name as the server records it: "youtube", "file", "pdf" or "record".
QString introTourExitName(IntroTourExit exit);
/// The label of the exit's button on the tour's last step.
QString introTourExitLabel(IntroTourExit exit);
/// The exits `request` offers, in the order their buttons stand.
QList<IntroTourExit> offeredIntroTourExits(const IntroTourRequest &request);

} // namespace tavoni
