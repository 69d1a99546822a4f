/*
 * Owns the single bus that listeners and senders share, built on the first call.
 */
#include "utils/event_bus.h"

EventBus& eventBus() {
    static EventBus bus;
    return bus;
}
