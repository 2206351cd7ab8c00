/*
 * Reads numbers through strtod_l with a single "C" locale object, created on first use and kept
 * until the program ends.
 */
#include "framework/gui/svg/SvgNumbers.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace agg::svg {

namespace {
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}
}  // namespace

double c_strtod(const char* text, char** end) {
    return strtod_l(text, end, cLocale());
}

double c_atof(const char* text) {
    return strtod_l(text, nullptr, cLocale());
}

}  // namespace agg::svg
