#pragma once
// The fixed order in which the program's units start and shut down.
//
// Invariants: progress() is the number of entries whose start-up has been
// reached; it is set to k just before entry k's start-up step runs (also for an
// entry without one), so it always covers the running entry. Shutdown lowers it
// one by one and calls the shutdown step of each entry it passes, so exactly the
// entries that were reached shut down, last first, the failing one included.

#include <string>
#include <vector>

namespace rtl {

struct UnitEntry {
    std::string name;
    void (*initialization)() = nullptr;  // may be empty
    void (*finalization)() = nullptr;    // may be empty
};

// An entry as a table in the source writes it: a constant, so that the number
// of entries a table holds is known, and checked, when it compiles.
struct UnitDeclaration {
    const char* name;
    void (*initialization)();
    void (*finalization)();

    UnitEntry entry() const { return {name, initialization, finalization}; }
};

class UnitTable {
public:
    explicit UnitTable(std::vector<UnitEntry> entries) : entries_(std::move(entries)) {}

    // Runs the start-up steps in order. A step that throws stops the run; the
    // exception passes on with progress() covering the failing entry.
    void startUp();

    // Runs the shutdown steps of every entry reached, in reverse order.
    void shutDown();

    int progress() const { return progress_; }
    int size() const { return static_cast<int>(entries_.size()); }
    const UnitEntry& entry(int number) const { return entries_.at(number - 1); }  // 1-based, as the table counts

private:
    std::vector<UnitEntry> entries_;
    int progress_ = 0;
};

// The per-unit start counter: start-up work runs on the first start-up call
// only, shutdown work when the counter comes back to 0.
class UnitStartCounter {
public:
    // True when this is the first start-up call.
    bool enter() { return count_-- == 0; }
    // True when the counter has come back to 0.
    bool leave() { return ++count_ == 0; }
    int value() const { return count_; }

private:
    int count_ = 0;
};

}  // namespace rtl
