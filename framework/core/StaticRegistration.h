#pragma once
// The one form of a registration that runs before main. A static link drops
// an object that nothing refers to, and its initialisers with it: so every
// source that registers this way is found at configure time (by the macro's
// name) and its library is made with REGISTERS (calvix_library,
// cmake/CalvixTargets.cmake), which links it whole. The configuration
// refuses other forms of a static-initialiser registration.

#define CALVIX_REGISTRATION_JOIN2(a, b) a##b
#define CALVIX_REGISTRATION_JOIN(a, b) CALVIX_REGISTRATION_JOIN2(a, b)
// One static initialiser that runs call (a registration) before main. Named
// by a counter, not the line: a unity build joins files whose registrations
// may stand on the same line.
#define CALVIX_REGISTER(call)                                                                   \
    namespace {                                                                                 \
    [[maybe_unused]] const bool CALVIX_REGISTRATION_JOIN(calvixRegistered_, __COUNTER__) = ((call), true); \
    }
