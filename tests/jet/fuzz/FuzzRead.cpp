// libFuzzer entry: any bytes, opened and read whole.
#include "FuzzOne.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    jettest::openAndReadAll(data, size);
    return 0;
}
