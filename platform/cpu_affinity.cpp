// Processor affinity through sched_getcpu and pthread_setaffinity_np.
#include "platform/cpu_affinity.h"

#include <pthread.h>
#include <sched.h>

namespace treesheet {

// Reads the calling thread's current processor and takes one processor out of that thread's
// affinity mask, leaving the mask alone when a check fails.
int CurrentCpu() { return sched_getcpu(); }

void AvoidCpu(int cpu) {
    if (cpu < 0 || cpu >= CPU_SETSIZE) return;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed) != 0) return;
    // Clearing the only allowed processor would leave an empty mask, which the system refuses.
    if (!CPU_ISSET(cpu, &allowed) || CPU_COUNT(&allowed) < 2) return;
    CPU_CLR(cpu, &allowed);
    pthread_setaffinity_np(pthread_self(), sizeof allowed, &allowed);
}

}  // namespace treesheet
