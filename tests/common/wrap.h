// The link-time seam of a probe: linked with -Wl,--wrap=Name, the program's
// calls of the platform service Name reach the probe's ProbeName, declared
// WRAPPED(Name), which calls the service itself through RealName, declared
// REAL(Name). The services have C linkage, so Name is the symbol itself; a
// ProbeName whose type is not the service's stops the build at its SEAM (by
// the compiler's own test, as the DOS build has no standard library).
#pragma once

#define WRAPPED(name) asm("__wrap_" #name)
#define REAL(name) decltype(name) Real##name asm("__real_" #name)
#define SEAM(name) static_assert(__is_same(decltype(name), decltype(Probe##name)), "Probe" #name ": not " #name "'s type")
