#include "app/startup/app_composition.h"
#include "platform/embedding/app_context.h"

#include <QStringDecoder>

namespace tavoni {

namespace {

// The command line after the program name. An argument that is not valid UTF-8 becomes "" in its place, so the
// positions of the others hold.
QStringList argumentsOf(const TavoniAppContext &context)
{
    QStringList arguments;
    for (int i = 1; i < context.argc && context.argv; ++i) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString argument = decoder.decode(QByteArrayView(context.argv[i] ? context.argv[i] : ""));
        arguments.append(decoder.hasError() ? QString() : std::move(argument));
    }
    return arguments;
}

} // namespace

} // namespace tavoni

extern "C" __attribute__((visibility("default"))) int tavoni_app_main(const TavoniAppContext *context)
{
    if (!context || !context->engine || !context->window)
        return 2;
    return tavoni::startApplication(*context, tavoni::argumentsOf(*context));
}
