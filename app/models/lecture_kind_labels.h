#pragma once

#include <QString>

namespace tavoni {

/// The texts that differ between a PDF material and a recorded lecture.
class LectureKindLabels
{
public:
    /// `isPdf`: the lecture's source type is "pdf".
    explicit LectureKindLabels(bool isPdf)
        : m_kind(isPdf ? QStringLiteral("PDF") : QStringLiteral("강의"))
    {
    }

    QString chatPanelTitle() const;
    QString chatPanelEmpty() const;
    QString chatInputHint() const;
    QString chatIntro() const;
    QString renameTitle() const;
    QString renameHint() const;
    QString titleDialogTitle() const;
    QString titleDialogHint() const;
    /// The move-to-trash question for `count` items.
    QString trashBody(int count) const;

private:
    QString m_kind;
};

} // namespace tavoni
