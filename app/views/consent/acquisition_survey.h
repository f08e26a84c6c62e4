#pragma once

#include "app/widgets/screen_dialogs.h"

#include <QList>
#include <QString>

namespace tavoni {

namespace ids {
class RandomSource;
}

/// The survey's answer when it was closed without a choice, and the key of its last button.
inline const QString acquisitionSurveySkipped = QStringLiteral("skipped");

/// The acquisition survey's buttons in the order shown: the four answers of the shuffled block in an order drawn
/// from `random`, then "기타", then "건너뛰기".
QList<SurveyChoice> acquisitionSurveyChoices(ids::RandomSource &random);

} // namespace tavoni
