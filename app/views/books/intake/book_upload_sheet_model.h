#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace tavoni {

/// The state of the sheet that names a new book: the picked file, the title (submittable once it holds more than
/// blanks), the chosen folder and the server's estimate of when the book will be ready. The estimate is asked
/// once, when the model is made; an answer after the sheet went is dropped with it. The sheet reads it by its
/// properties alone, so it needs no QML type of its own.
class BookUploadSheetModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString fileName READ fileName CONSTANT)
    /// "12쪽 · 1.0 MB".
    Q_PROPERTY(QString fileDetail READ fileDetail CONSTANT)
    Q_PROPERTY(QString initialTitle READ initialTitle CONSTANT)
    /// The chosen folder; empty for none.
    Q_PROPERTY(QString folderId READ folderId NOTIFY folderIdChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY canSubmitChanged)
    /// The finish box shows unless the estimate failed or came back empty.
    Q_PROPERTY(bool estimateShown READ estimateShown NOTIFY estimateChanged)
    /// "계산하는 중…" while the estimate loads, then "약 12분 뒤".
    Q_PROPERTY(QString estimateText READ estimateText NOTIFY estimateChanged)
    /// Empty while the estimate loads.
    Q_PROPERTY(QString estimateNote READ estimateNote NOTIFY estimateChanged)

public:
    /// Minutes until a book of that many pages would be ready; none without an estimate; throws on failure.
    using Estimate = std::function<QCoro::Task<std::optional<int>>(int pageCount)>;

    struct File
    {
        QString name;
        int pageCount = 0;
        std::int64_t sizeBytes = 0;
        QString initialTitle;
    };

    BookUploadSheetModel(File file, Estimate estimate, QObject *parent = nullptr);

    QString fileName() const { return m_file.name; }
    QString fileDetail() const;
    QString initialTitle() const { return m_file.initialTitle; }
    QString folderId() const { return m_folderId; }
    bool canSubmit() const;
    bool estimateShown() const { return !m_estimateFailed; }
    QString estimateText() const;
    QString estimateNote() const;

    /// The title field's text as it changes.
    Q_INVOKABLE void setTitle(const QString &title);
    /// The folder chips' choice; empty for none.
    Q_INVOKABLE void chooseFolder(const QString &folderId);
    /// Hands the trimmed title and the folder to `submitted` when the title is not blank; otherwise nothing.
    Q_INVOKABLE void submit();

Q_SIGNALS:
    void submitted(const QString &title, const QString &folderId);
    void folderIdChanged();
    void canSubmitChanged();
    void estimateChanged();

private:
    static QCoro::Task<void> loadEstimate(QPointer<BookUploadSheetModel> self, Estimate estimate, int pageCount);

    File m_file;
    QString m_title;
    QString m_folderId;
    std::optional<int> m_minutes;
    bool m_estimateFailed = false;
};

} // namespace tavoni
