#pragma once
// Text <-> number, always with '.', never locale-dependent.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rtl {

// A text that is no number; the message is the desktop runtime's ("'x' is not a valid integer
// value", "'x' is not a valid floating point value", "'x' is not a valid boolean value").
class ConvertError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Strict: optional sign, digits (or $hex / 0x hex, read as a bit pattern of the type's
// width); no blanks, no trailing junk; overflow fails.
bool TryStrToInt(std::string_view s, int32_t& value);
bool TryStrToInt64(std::string_view s, int64_t& value);
// Decimal with optional fraction and exponent ("1.5", "-2E-3"); '.' only.
bool TryStrToFloat(std::string_view s, double& value);
// "True"/"False" in any case, or a number (0 is False).
bool TryStrToBool(std::string_view s, bool& value);

int32_t StrToInt(std::string_view s); // throws ConvertError
int64_t StrToInt64(std::string_view s);
double StrToFloat(std::string_view s);
bool StrToBool(std::string_view s);

std::string IntToStr(int64_t value);
// General format: 15 significant digits, no trailing zeros, '.' always, exponent as "1E-5"
// when the number is small or large.
std::string FloatToStr(double value);
// "True" / "False", or "-1" / "0" when useBoolStrs is false (the desktop runtime's default).
std::string BoolToStr(bool value, bool useBoolStrs = false);

// Round to nearest, ties to even, in extended precision; clamped to the Int64 range (NaN: 0).
int64_t Round(long double x);

} // namespace rtl
