#pragma once

#include "app/data/media_upload_job_states.h"
#include "app/models/lecture.h"
#include "app/widgets/widget_enums.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

/// The colour of a status line on a lecture card.
namespace LectureRowTone {
Q_NAMESPACE
QML_ELEMENT
enum Value { Secondary, Danger };
Q_ENUM_NS(Value)
} // namespace LectureRowTone

/// What a button of a lecture card asks the dashboard to do; `Tap` behaves as a tap on the card.
namespace LectureRowAction {
Q_NAMESPACE
QML_ELEMENT
enum Value { Tap, DiscardFailedUpload, Delete, CancelQueuedTask, FailureAction };
Q_ENUM_NS(Value)
} // namespace LectureRowAction

/// The status pill of a card.
struct LectureRowBadge
{
    Q_GADGET
    QML_VALUE_TYPE(lectureRowBadge)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    /// An `AppStatusBadgeVariant`.
    Q_PROPERTY(int variant MEMBER variant CONSTANT)

public:
    QString label;
    int variant = AppStatusBadgeVariant::Neutral;

    friend bool operator==(const LectureRowBadge &, const LectureRowBadge &) = default;
};

/// A status line under the title.
struct LectureRowLine
{
    Q_GADGET
    QML_VALUE_TYPE(lectureRowLine)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    /// A `LectureRowTone`.
    Q_PROPERTY(int tone MEMBER tone CONSTANT)
    /// At most this many lines, with an ellipsis; 0 for no limit.
    Q_PROPERTY(int maxLines MEMBER maxLines CONSTANT)

public:
    QString text;
    int tone = LectureRowTone::Secondary;
    int maxLines = 0;

    friend bool operator==(const LectureRowLine &, const LectureRowLine &) = default;
};

/// One button of a card.
struct LectureRowButton
{
    Q_GADGET
    QML_VALUE_TYPE(lectureRowButton)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    /// A `LectureRowAction`.
    Q_PROPERTY(int action MEMBER action CONSTANT)
    /// Drawn as the primary button, else outlined.
    Q_PROPERTY(bool primary MEMBER primary CONSTANT)

public:
    QString label;
    int action = LectureRowAction::Tap;
    bool primary = false;

    friend bool operator==(const LectureRowButton &, const LectureRowButton &) = default;
};

/// A row of buttons; a full-width row shows only its first button, stretched.
struct LectureRowButtonRow
{
    Q_GADGET
    QML_VALUE_TYPE(lectureRowButtonRow)
    Q_PROPERTY(bool fullWidth MEMBER fullWidth CONSTANT)

public:
    /// Shown through a `LectureRowButtonList`.
    QList<LectureRowButton> buttons;
    bool fullWidth = false;

    friend bool operator==(const LectureRowButtonRow &, const LectureRowButtonRow &) = default;
};

/// What one lecture card shows and how it takes taps, worked out from the lecture alone (and the time, for the wait
/// before an automatic retry), so the card itself only lays it out.
struct LectureRowView
{
    Q_GADGET
    QML_VALUE_TYPE(lectureRowView)
    Q_PROPERTY(bool hasBadge READ hasBadge CONSTANT)
    Q_PROPERTY(QString badgeLabel READ badgeLabel CONSTANT)
    /// An `AppStatusBadgeVariant`; meaningless without a badge.
    Q_PROPERTY(int badgeVariant READ badgeVariant CONSTANT)
    /// The one-line summary; empty for none.
    Q_PROPERTY(QString gist READ gistText CONSTANT)
    Q_PROPERTY(bool hasProgress READ hasProgress CONSTANT)
    /// The bar's value from 0 to 1, or null for an indeterminate bar.
    Q_PROPERTY(QVariant progressValue READ progressValue CONSTANT)
    /// A transparent target over the whole card (buttons included) takes every tap and long press.
    Q_PROPERTY(bool wholeRowTarget MEMBER wholeRowTarget CONSTANT)
    Q_PROPERTY(bool showDate MEMBER showDate CONSTANT)
    /// The dot of a finished lecture that was never opened.
    Q_PROPERTY(bool showUnreadDot MEMBER showUnreadDot CONSTANT)
    /// The card body takes long presses itself.
    Q_PROPERTY(bool bodyLongPress MEMBER bodyLongPress CONSTANT)
    /// The glyph of the icon font for where the lecture comes from.
    Q_PROPERTY(QString sourceIcon MEMBER sourceIcon CONSTANT)

public:
    std::optional<LectureRowBadge> badge;
    /// Shown through a `LectureRowLines`.
    QList<LectureRowLine> lines;
    std::optional<QString> gist;
    /// Shown through a `LectureRowButtonRows`.
    QList<LectureRowButtonRow> buttonRows;
    /// Present when the card shows a bar; an empty inner value is an indeterminate bar.
    std::optional<std::optional<double>> progress;
    bool wholeRowTarget = true;
    bool showDate = true;
    bool showUnreadDot = false;
    bool bodyLongPress = false;
    QString sourceIcon;

    static LectureRowView of(const Lecture &lecture, bool selectionMode, time::Instant now);

    bool hasBadge() const { return badge.has_value(); }
    QString badgeLabel() const { return badge ? badge->label : QString(); }
    int badgeVariant() const { return badge ? badge->variant : int(AppStatusBadgeVariant::Neutral); }
    QString gistText() const { return gist.value_or(QString()); }
    bool hasProgress() const { return progress.has_value(); }
    QVariant progressValue() const;

    friend bool operator==(const LectureRowView &, const LectureRowView &) = default;
};

/// Whether a card has buttons that take their own taps outside selection mode: the one part of a card the mode
/// changes.
bool lectureRowHasOwnButtons(const Lecture &lecture);
/// The badge of a local item that waits for the user, by why it waits; no reason reads as a failed upload.
LectureRowBadge stuckReasonBadge(std::optional<MediaJobActionRequiredReason> reason);
/// The label of such an item's main button; without a reason it depends on whether the item needs attention.
QString stuckReasonActionLabel(std::optional<MediaJobActionRequiredReason> reason, bool needsAttention);
/// The icon-font glyph of a lecture's source, the one the add menu shows for that kind: a document for a PDF, a
/// video for a YouTube link, a microphone for a recording, else an audio file.
QString lectureSourceIcon(const Lecture &lecture);
/// The part of a summary a card has room for: cut before its first ", " when that comes late enough to leave a
/// phrase worth reading, else whole.
QString lectureGistFirstClause(const QString &gist);

} // namespace tavoni

Q_DECLARE_METATYPE(tavoni::LectureRowView)
