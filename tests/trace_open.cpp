// quellon-trace-open: opens the trace that QUELLON_TRACE names, as every
// shell's driver does, writes one line to it and says on standard output
// whether the trace is on.
#include <cstdio>

#include "driver/trace.h"

int main() {
    const bool on = quellon::trace::enabled();
    quellon::trace::event("opened");
    std::puts(on ? "on" : "off");
    return 0;
}
