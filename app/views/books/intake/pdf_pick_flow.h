#pragma once

#include "app/services/book/book_services.h"
#include "app/widgets/file_picker.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QQuickItem>

#include <cstdint>
#include <functional>
#include <optional>

namespace tavoni {

/// Picks one PDF for a new book and checks it: a PDF by name, at most 2 GiB, with a page count the host could read
/// within 30 s and at most the page limit. Every refusal is told to the user and answers none; only an unexpected
/// failure of the count reaches the caller. Stops without a word once the screen is gone.
class PdfPickFlow
{
public:
    /// The file's pages as the host counts them; none when it could not read them.
    using PageCounter = std::function<QCoro::Task<std::optional<std::int64_t>>(QString path)>;

    struct Hooks
    {
        /// The screen the dialogs and messages belong to; the flow stops once it is gone.
        QPointer<QQuickItem> screen;
        FilePicker &picker;
        PageCounter countPages;
        /// Shows a refusal; by default as a snack bar of the screen.
        std::function<void(const QString &)> show;
    };

    explicit PdfPickFlow(Hooks hooks);

    QCoro::Task<std::optional<PickedPdf>> run();

    static constexpr std::int64_t maxBytes = std::int64_t(2) * 1024 * 1024 * 1024;

private:
    bool mounted() const { return !m_hooks.screen.isNull(); }

    Hooks m_hooks;
};

} // namespace tavoni
