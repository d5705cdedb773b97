// The link-time seam of a probe: linked with -Wl,--wrap=Name, the program's
// calls of the platform service Name reach the probe's ProbeName, declared
// WRAPPED(Name), which calls the service itself through RealName, declared
// REAL(Name). The services have C linkage, so Name is the symbol itself; a
// ProbeName whose type is not the service's stops the build at its SEAM.
#pragma once
#include <type_traits>

#define WRAPPED(name) asm("__wrap_" #name)
#define REAL(name) decltype(name) Real##name asm("__real_" #name)
#define SEAM(name) \
    static_assert(std::is_same<decltype(name), decltype(Probe##name)>::value, "Probe" #name ": not " #name "'s type")
