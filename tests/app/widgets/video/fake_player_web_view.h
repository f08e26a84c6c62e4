#pragma once

#include "app/widgets/video/player_web_view.h"

#include <QStringList>

namespace tavoni::test {

/// A web view that keeps what the player asked of it; the test plays the page's part.
class FakePlayerWebView final : public PlayerWebView
{
public:
    void loadHtml(const QString &html, const QUrl &pageUrl) override
    {
        ++loads;
        this->html = html;
        this->pageUrl = pageUrl;
    }
    void runScript(const QString &script) override { scripts.append(script); }
    void dispose() override { ++disposals; }

    void finishLoading(bool succeeded = true) { Q_EMIT loaded(succeeded); }
    /// The page posts `json`.
    void post(const char *json) { Q_EMIT messageArrived(decodePlayerPageMessage(QString::fromUtf8(json))); }

    int loads = 0;
    QString html;
    QUrl pageUrl;
    QStringList scripts;
    int disposals = 0;
};

} // namespace tavoni::test
