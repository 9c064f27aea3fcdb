/*
 * Counts nested initialisations separately for each thread and holds the model fixed while the
 * count is above zero; the first call after zero may choose another.
 */
#include "Com.h"

namespace rtl {

namespace {
thread_local int depth = 0;
thread_local ComModel model = ComModel::ApartmentThreaded;
}  // namespace

ComResult comInitialize(ComModel requested)
{
    if (depth > 0 && requested != model)
        return ComResult::ChangedMode;
    model = requested;
    return depth++ == 0 ? ComResult::Ok : ComResult::AlreadyInitialized;
}

void comUninitialize()
{
    if (depth > 0)
        --depth;
}

bool comInitialized() { return depth > 0; }
ComModel comModel() { return model; }

}  // namespace rtl
