#include "framework/platform/ProcessorFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace vorn::platform {

ProcessorFeatureWords processorFeatures() {
    ProcessorFeatureWords words;
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        words.ecx = ecx;
        words.edx = edx;
    }
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) words.extendedEbx = ebx;
#endif
    return words;
}

}  // namespace vorn::platform
