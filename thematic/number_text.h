// Conversion of user value texts to numbers, as C's strtod does in the C locale (glibc):
// leading white space, an optional sign, digits with '.' as the decimal point, an optional
// exponent (glibc also reads hexadecimal floating constants). The text is a number only
// when the conversion consumes all of it and the result is a finite double: "inf", "nan"
// and texts whose value overflows a double are not numbers. A value too small for a
// double (underflow) is a number, with the value strtod rounds it to.
#pragma once

#include <optional>
#include <string>

// The value of `text`, or nullopt when it is not a number (see above).
std::optional<double> ParseUserNumber(const std::string& text);

// The number of significant decimals of x for the binning's precision: x formatted as
// "%+9lf" (sign, six decimals); with the point at position p (from 0) and i the position
// of the last character that is not '0' (at least p), the result is min(i - p, 10 - p).
// Returns 0 when p > 9, that is for values with more than eight digits before the point.
int SignificantDecimals(double x);
