/*
 * Opens the file-open and file-save dialogs as modal surfaces and turns the URL they close with
 * into a picked file or a local path. Both coroutines open the same QML file with different
 * properties, wait for it to close and check the screen again before they use the answer. They
 * share one folder object, so a save starts where the last open ended and the other way round.
 */
#include "app/widgets/file_picker_dialog.h"

#include "app/widgets/file_pick_folder.h"
#include "app/widgets/modal_host.h"

#include <QDir>
#include <QQuickItem>

namespace tavoni {

DialogFilePicker::DialogFilePicker(QQuickItem *screen, FilePickFolder &folder, QObject *parent)
    : QObject(parent)
    , m_screen(screen)
    , m_folder(folder)
{
}

QString DialogFilePicker::nameFilterFor(const QStringList &extensions)
{
    // For "mp4" and "7" the filter ends in (*.mp4 *.MP4 *.7): an extension without letters has no
    // second spelling to add.
    QStringList patterns;
    for (const QString &extension : extensions) {
        patterns.append(QStringLiteral("*.") + extension.toLower());
        if (extension.toUpper() != extension.toLower())
            patterns.append(QStringLiteral("*.") + extension.toUpper());
    }
    return QStringLiteral("지원하는 파일 (%1)").arg(patterns.join(QLatin1Char(' ')));
}

std::optional<PickedFile> DialogFilePicker::pickedFrom(const QUrl &url)
{
    if (url.isEmpty())
        return std::nullopt;
    return PickedFile { url.fileName(), url.isLocalFile() ? url.toLocalFile() : QString() };
}

QCoro::Task<std::optional<PickedFile>> DialogFilePicker::pickFile(QString title, QStringList extensions)
{
    if (!m_screen)
        co_return std::nullopt;
    async::Future<QVariant> closed = ModalHost::open(m_screen, QStringLiteral("FilePickerDialog.qml"),
        { { QStringLiteral("title"), title }, { QStringLiteral("saving"), false },
            { QStringLiteral("nameFilters"), QStringList { nameFilterFor(extensions) } },
            { QStringLiteral("currentFolder"), m_folder.startFolder() } });
    const QVariant picked = co_await closed;
    if (!m_screen)
        co_return std::nullopt;
    // An answer that holds no URL converts to an empty one, which pickedFrom turns into none.
    std::optional<PickedFile> file = pickedFrom(picked.toUrl());
    if (file)
        m_folder.remember(file->path);
    co_return file;
}

QCoro::Task<std::optional<QString>> DialogFilePicker::pickSavePath(QString suggestedName, QString extension)
{
    if (!m_screen)
        co_return std::nullopt;
    // Read once, so that the folder shown and the proposed file agree: /home/u and "notes.pdf"
    // propose /home/u/notes.pdf.
    const QUrl folder = m_folder.startFolder();
    async::Future<QVariant> closed = ModalHost::open(m_screen, QStringLiteral("FilePickerDialog.qml"),
        { { QStringLiteral("title"), QStringLiteral("저장할 위치 선택") }, { QStringLiteral("saving"), true },
            { QStringLiteral("nameFilters"), QStringList { nameFilterFor({ extension }) } },
            { QStringLiteral("currentFolder"), folder },
            { QStringLiteral("selectedFile"), QUrl::fromLocalFile(QDir(folder.toLocalFile()).filePath(suggestedName)) },
            { QStringLiteral("defaultSuffix"), extension } });
    const QVariant picked = co_await closed;
    if (!m_screen)
        co_return std::nullopt;
    const QUrl url = picked.toUrl();
    // A save needs a place on this computer; a remote location cannot be written to.
    if (url.isEmpty() || !url.isLocalFile())
        co_return std::nullopt;
    m_folder.remember(url.toLocalFile());
    co_return url.toLocalFile();
}

} // namespace tavoni
