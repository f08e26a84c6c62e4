#pragma once

#include "app/models/youtube_records.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// The longest video the server processes, in seconds (3 h 30 min).
inline constexpr qint64 longestYoutubeIngestSeconds = 12600;

/// "3시간 30분까지만 정리할 수 있어요": the longest video the server processes, in words.
QString tooLongForServerMessage();

/// What the preview dialog shows of one video and what it lets the user do. A video over the server's limit gets a
/// notice, no folder chips and no start; a video shorter than 30 s only gets the notice, since the server decides
/// then, as it does for a video without a known length.
class YoutubePreviewView : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The preview dialog is handed the view of the server's preview.")
    Q_PROPERTY(QString title READ title CONSTANT)
    /// The channel (when known) and the length, joined by " · ".
    Q_PROPERTY(QString details READ details CONSTANT)
    /// The thumbnail to load; empty (a grey box) unless the server gave an absolute http or https link.
    Q_PROPERTY(QUrl thumbnail READ thumbnail CONSTANT)
    /// The green notice line; empty shows none.
    Q_PROPERTY(QString notice READ notice CONSTANT)
    Q_PROPERTY(bool showsFolders READ showsFolders CONSTANT)
    /// "정리 시작" may be pressed.
    Q_PROPERTY(bool canStart READ canStart CONSTANT)

public:
    explicit YoutubePreviewView(YoutubePreview preview, QObject *parent = nullptr);

    QString title() const { return m_preview.title; }
    QString details() const;
    QUrl thumbnail() const;
    QString notice() const;
    bool showsFolders() const { return m_preview.durationSeconds <= longestYoutubeIngestSeconds; }
    bool canStart() const { return m_preview.durationSeconds <= longestYoutubeIngestSeconds; }

private:
    YoutubePreview m_preview;
};

} // namespace tavoni
