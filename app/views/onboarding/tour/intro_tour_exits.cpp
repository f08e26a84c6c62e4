/*
 * Maps each exit to its recorded name and its button label, and filters a request down to the
 * exits it offers. Both mappings give an empty string for a value outside the enum.
 */
#include "app/views/onboarding/tour/intro_tour_exits.h"

namespace tavoni {

QString introTourExitName(IntroTourExit exit)
{
    switch (exit) {
    case IntroTourExit::youtube:
        return QStringLiteral("youtube");
    case IntroTourExit::file:
        return QStringLiteral("file");
    case IntroTourExit::pdf:
        return QStringLiteral("pdf");
    case IntroTourExit::record:
        return QStringLiteral("record");
    }
    return {};
}

QString introTourExitLabel(IntroTourExit exit)
{
    switch (exit) {
    case IntroTourExit::youtube:
        return QStringLiteral("유튜브 링크로 시작");
    case IntroTourExit::file:
        return QStringLiteral("파일 올리기");
    case IntroTourExit::pdf:
        return QStringLiteral("PDF 올리기");
    case IntroTourExit::record:
        return QStringLiteral("녹음하기");
    }
    return {};
}

QList<IntroTourExit> offeredIntroTourExits(const IntroTourRequest &request)
{
    QList<IntroTourExit> offered;
    // This list sets the button order, whatever order the request holds: a request with record and
    // youtube gives youtube, record. Each exit is added at most once.
    for (IntroTourExit exit :
        { IntroTourExit::youtube, IntroTourExit::file, IntroTourExit::pdf, IntroTourExit::record }) {
        if (request.exits.contains(exit))
            offered.append(exit);
    }
    return offered;
}

} // namespace tavoni
