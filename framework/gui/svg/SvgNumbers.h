#pragma once
// Numbers of SVG text read as the C library reads them (strtod, atof), but
// always in the "C" locale: the program may run under a locale whose decimal
// separator is a comma, and icon files are written with points.

namespace agg::svg {

// strtod in the "C" locale; end receives the first character not used.
double c_strtod(const char* text, char** end);
// atof in the "C" locale: leading white space skipped, 0 without a number.
double c_atof(const char* text);

}  // namespace agg::svg
