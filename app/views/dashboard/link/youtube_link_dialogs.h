#pragma once

#include "app/models/youtube_records.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QVariant>

#include <optional>

class QQuickItem;

namespace tavoni {

namespace state {
class Container;
}

/// What the user settled in the preview dialog.
struct YoutubeIngestChoice
{
    /// None: no folder.
    std::optional<QString> folderId;

    friend bool operator==(const YoutubeIngestChoice &, const YoutubeIngestChoice &) = default;
};

/// The two questions of the video link flow, over the screen `context`: the link, then whether the server's
/// preview is the video meant. Each answers none when cancelled, dismissed or when there is no screen to show on.
class YoutubeLinkDialogs
{
public:
    virtual ~YoutubeLinkDialogs() = default;
    /// The link without the spaces around it; only a video link is answered.
    virtual QCoro::Task<std::optional<QString>> askLink(QPointer<QQuickItem> context) = 0;
    virtual QCoro::Task<std::optional<YoutubeIngestChoice>> confirmPreview(
        QPointer<QQuickItem> context, YoutubePreview preview)
        = 0;
};

/// The link dialog "유튜브 링크 정리" over the window of `context`, reading the clipboard and following the app's
/// lifecycle of `run` while it is open.
QCoro::Task<std::optional<QString>> showYoutubeUrlDialog(QPointer<QQuickItem> context, QPointer<state::Container> run);

/// The preview dialog "이 영상이 맞나요?" of `preview` over the window of `context`, with the folder chips.
QCoro::Task<std::optional<YoutubeIngestChoice>> showYoutubePreviewDialog(
    QPointer<QQuickItem> context, YoutubePreview preview);

/// The link the link dialog closed with; none unless it is a non-empty text.
std::optional<QString> youtubeLinkAnswer(const QVariant &closedWith);
/// The choice the preview dialog closed with ({ folderId }, empty for no folder); none when it was dismissed.
std::optional<YoutubeIngestChoice> youtubeIngestChoiceAnswer(const QVariant &closedWith);

/// The run's video link questions: the kit's dialogs unless a test swaps them.
extern const state::ServiceProvider<YoutubeLinkDialogs> youtubeLinkDialogsProvider;

} // namespace tavoni
