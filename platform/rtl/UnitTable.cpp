/*
 * Walks the unit entries by one shared progress count, upward to start and downward to stop.
 */
#include "UnitTable.h"

namespace rtl {

void UnitTable::startUp()
{
    for (int k = progress_ + 1; k <= size(); ++k) {
        progress_ = k;
        if (auto step = entries_[k - 1].initialization)
            step();
    }
}

void UnitTable::shutDown()
{
    while (progress_ > 0) {
        // Lowered before the step runs, so a repeated shutDown cannot call it twice.
        --progress_;
        if (auto step = entries_[progress_].finalization)
            step();
    }
}

}  // namespace rtl
