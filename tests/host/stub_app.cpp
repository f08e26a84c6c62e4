// A stand-in for libapp.so that refuses to start, after telling which arguments it was given.

#include "platform/embedding/app_context.h"

#include <cstdio>

extern "C" __attribute__((visibility("default"))) int tavoni_app_main(const TavoniAppContext *context)
{
    std::fprintf(stderr, "stub app:");
    for (int i = 1; i < context->argc; ++i)
        std::fprintf(stderr, " [%s]", context->argv[i]);
    std::fprintf(stderr, "\n");
    return 7;
}
