#include "ComApartment.h"

namespace ado {
namespace {
// The program has one thread; the count needs no lock.
int starts = 0;
}  // namespace

void startComApartment() { ++starts; }

void stopComApartment()
{
    if (starts > 0)
        --starts;
}

bool comApartmentStarted() { return starts > 0; }

}  // namespace ado
