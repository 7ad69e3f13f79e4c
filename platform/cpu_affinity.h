// Keeping two busy threads on different processors. A new thread starts on
// its creator's processor and the scheduler may leave it there for many
// milliseconds, which halves the speed of both.
#pragma once

namespace treesheet {

// The processor the calling thread runs on now, or -1 when unknown.
int CurrentCpu();

// Lets the calling thread run on every processor it may use except cpu;
// does nothing when cpu is unknown or is the only one allowed.
void AvoidCpu(int cpu);

}  // namespace treesheet
