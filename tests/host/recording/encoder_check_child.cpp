// Serves encoder checks as mirelo does, for tests whose own program cannot.

#include "host/recording/encoder_check.h"

int main(int argc, char **argv)
{
    return tavoni::answerEncoderCheck(argc, argv).value_or(64);
}
