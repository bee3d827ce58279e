/*
 * Converts text to numbers and back by checking the grammar first and computing second. The Try
 * functions do the parsing and store a result only on success. Each throwing form wraps its Try
 * function and turns a false into a ConvertError that quotes the text. Both integer widths share
 * one parser that works in unsigned 64-bit arithmetic and takes the width as a limit, while
 * floating point text is scanned by hand before the standard library computes its value. Nothing
 * is kept between calls.
 */
#include "platform/rtl/strconv.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace rtl {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Sign, then decimal digits or "$"/"0x" hex digits. Decimal values must fit
// [-limit-1, limit]; hex values are bit patterns of the type's width (as the desktop
// runtime reads "$FFFFFFFF" as -1), so they may go up to 2 * limit + 1.
bool ParseInteger(std::string_view s, uint64_t limit, int64_t& out) {
  // A sign may come before the hex prefix too, so "-$FFFFFFFF" read as 32 bits is the negation of
  // -1, which is 1.
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  bool hex = false;
  if (i < s.size() && s[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Refuses empty text, a lone sign and a bare "$" or "0x", since no digit is left to read.
  if (i >= s.size()) return false;
  uint64_t v = 0;
  if (hex) {
    uint64_t max = limit * 2 + 1;
    for (; i < s.size(); ++i) {
      int d = HexValue(s[i]);
      // Testing v before the shift keeps the top four bits from being lost, which matters at 64
      // bits, where max is the largest uint64_t.
      if (d < 0 || v > (max >> 4)) return false;
      v = (v << 4) | uint64_t(d);
      if (v > max) return false;
    }
    // Reinterpret the bit pattern in the type's width.
    int64_t signedV = (v > limit) ? int64_t(v - limit - 1) - int64_t(limit) - 1 : int64_t(v);
    // Negating as unsigned avoids signed overflow: the most negative 64-bit pattern wraps back to
    // itself.
    out = negative ? int64_t(0ULL - uint64_t(signedV)) : signedV;
    if (limit < uint64_t(std::numeric_limits<int64_t>::max())) {
      // Negating the most negative 32-bit pattern leaves the 32-bit range.
      if (out > int64_t(limit) || out < -int64_t(limit) - 1) return false;
    }
    return true;
  }
  // The negative range reaches one further, so "-2147483648" fits 32 bits and "2147483648" does
  // not.
  uint64_t max = negative ? limit + 1 : limit;
  for (; i < s.size(); ++i) {
    if (!IsDigit(s[i])) return false;
    uint64_t d = uint64_t(s[i] - '0');
    // Tests for overflow before multiplying. With max 2147483647 and v 214748364, a digit 7 gives
    // (max - 7) / 10 = 214748364 and passes, while a digit 8 gives 214748363 and fails.
    if (v > (max - d) / 10) return false;
    v = v * 10 + d;
  }
  out = negative ? int64_t(0ULL - v) : int64_t(v);
  return true;
}

std::string Quoted(std::string_view s) {
  return "'" + std::string(s) + "'";
}

} // namespace

bool TryStrToInt(std::string_view s, int32_t& value) {
  int64_t v;
  // Parsing into a 64-bit local leaves value untouched on failure, and the limit guarantees that
  // the narrowing loses nothing.
  if (!ParseInteger(s, uint64_t(std::numeric_limits<int32_t>::max()), v)) return false;
  value = int32_t(v);
  return true;
}

bool TryStrToInt64(std::string_view s, int64_t& value) {
  return ParseInteger(s, uint64_t(std::numeric_limits<int64_t>::max()), value);
}

bool TryStrToFloat(std::string_view s, double& value) {
  // Check the grammar ourselves: from_chars would accept "inf", "nan" and hex floats.
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // from_chars takes no leading "+", so it starts after the sign, which is put back at the end.
  size_t mantissaStart = i;
  int intDigits = 0, fracDigits = 0;
  // The zero counts give the decimal magnitude when from_chars reports out of range: "0.001" has
  // one leading zero and two fraction zeros.
  int leadingZeros = 0; // zeros before the first significant digit
  bool seenSignificant = false;
  for (; i < s.size() && IsDigit(s[i]); ++i, ++intDigits) {
    if (s[i] != '0') seenSignificant = true;
    if (!seenSignificant) ++leadingZeros;
  }
  int fracZeros = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    for (; i < s.size() && IsDigit(s[i]); ++i, ++fracDigits) {
      if (s[i] != '0') seenSignificant = true;
      if (!seenSignificant) ++fracZeros;
    }
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, "." and "e5" do not.
  if (intDigits + fracDigits == 0) return false;
  long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) expNegative = s[i++] == '-';
    if (i >= s.size()) return false;
    for (; i < s.size(); ++i) {
      if (!IsDigit(s[i])) return false;
      // Digits past the cap are still checked but no longer added, so exponent stays below 1000000
      // and cannot overflow however long the text is.
      if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
    }
    if (expNegative) exponent = -exponent;
  }
  if (i != s.size()) return false;
  // A zero mantissa is zero whatever its exponent, so "0e999999" never reaches the range handling.
  // The sign survives as -0.0.
  if (!seenSignificant) {
    value = negative ? -0.0 : 0.0;
    return true;
  }
  double v = 0;
  auto r =
      std::from_chars(s.data() + mantissaStart, s.data() + s.size(), v, std::chars_format::general);
  if (r.ptr != s.data() + s.size()) {
    if (r.ec != std::errc::result_out_of_range) return false;
    // Out of range: too large is an error, too small is zero.
    long decimalExponent =
        exponent + (intDigits - leadingZeros > 0 ? intDigits - leadingZeros : -fracZeros);
    if (decimalExponent > 0) return false;
    v = 0;
  } else if (r.ec == std::errc::result_out_of_range) {
    // The same decision when the whole text was consumed: "1e400" gives 400 + 1 = 401 and fails,
    // "1e-400" gives -399 and becomes zero.
    long decimalExponent =
        exponent + (intDigits - leadingZeros > 0 ? intDigits - leadingZeros : -fracZeros);
    if (decimalExponent > 0) return false;
    v = 0;
  } else if (r.ec != std::errc()) {
    return false;
  }
  if (std::isinf(v)) return false;
  value = negative ? -v : v;
  return true;
}

// Numbers are tried before words. An integer too large for 64 bits still counts through the
// floating point attempt, and "0.5" is true because only zero is false.
bool TryStrToBool(std::string_view s, bool& value) {
  int64_t i;
  if (TryStrToInt64(s, i)) {
    value = i != 0;
    return true;
  }
  double d;
  if (TryStrToFloat(s, d)) {
    value = d != 0;
    return true;
  }
  // Only s is folded to lower case, so word must be passed in lower case.
  auto same = [&](std::string_view word) {
    if (s.size() != word.size()) return false;
    for (size_t k = 0; k < s.size(); ++k) {
      char c = s[k];
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
      if (c != word[k]) return false;
    }
    return true;
  };
  if (same("true")) {
    value = true;
    return true;
  }
  if (same("false")) {
    value = false;
    return true;
  }
  return false;
}

int32_t StrToInt(std::string_view s) {
  int32_t v;
  if (!TryStrToInt(s, v)) throw ConvertError(Quoted(s) + " is not a valid integer value");
  return v;
}

int64_t StrToInt64(std::string_view s) {
  int64_t v;
  if (!TryStrToInt64(s, v)) throw ConvertError(Quoted(s) + " is not a valid integer value");
  return v;
}

double StrToFloat(std::string_view s) {
  double v;
  if (!TryStrToFloat(s, v)) throw ConvertError(Quoted(s) + " is not a valid floating point value");
  return v;
}

bool StrToBool(std::string_view s) {
  bool v;
  if (!TryStrToBool(s, v)) throw ConvertError(Quoted(s) + " is not a valid boolean value");
  return v;
}

std::string IntToStr(int64_t value) {
  // The longest value, the most negative one, takes 20 characters, so to_chars cannot run out of
  // room.
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof(buf), value);
  return std::string(buf, r.ptr);
}

std::string FloatToStr(double value) {
  // TryStrToFloat refuses these texts, so NaN and infinities do not survive a round trip.
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // Negative zero compares equal to 0 and loses its sign here.
  if (value == 0) return "0";
  // 15 significant digits, correctly rounded: "d.dddddddddddddde+XX".
  char buf[64];
  // One digit before the point and 14 after it. The exponent is taken after rounding, so
  // 999999999999999.9 becomes 1.00000000000000e+15 and is written "1E15".
  auto r = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::scientific, 14);
  std::string_view sci(buf, size_t(r.ptr - buf));
  bool negative = sci[0] == '-';
  if (negative) sci.remove_prefix(1);
  size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  int exponent = 0;
  // from_chars accepts "-" but not "+", so a plus is skipped along with the "e".
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = negative ? "-" : "";
  if (exponent < -4 || exponent >= 15) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += "E" + std::to_string(exponent);
  } else if (exponent < 0) {
    // 0.00012 has digits "12" and exponent -4, so three zeros go in between: "0.00012".
    out += "0." + std::string(size_t(-exponent - 1), '0') + digits;
  } else {
    // 1234.5 has digits "12345" and exponent 3, so four go before the point. 100 has only "1" left
    // after trimming and gets its two zeros back.
    size_t intLen = size_t(exponent) + 1;
    if (digits.size() <= intLen) {
      out += digits + std::string(intLen - digits.size(), '0');
    } else {
      out += digits.substr(0, intLen) + "." + digits.substr(intLen);
    }
  }
  return out;
}

std::string BoolToStr(bool value, bool useBoolStrs) {
  if (useBoolStrs) return value ? "True" : "False";
  return value ? "-1" : "0";
}

int64_t Round(long double x) {
  if (std::isnan(x)) return 0;
  // Clamp instead of overflowing: the conversion of an out-of-range value is undefined.
  if (x >= 9223372036854775807.0L) return std::numeric_limits<int64_t>::max();
  if (x <= -9223372036854775808.0L) return std::numeric_limits<int64_t>::min();
  // floor rounds down for negatives too, so diff lies in [0, 1) for either sign.
  long double f = std::floor(x);
  long double diff = x - f;
  int64_t i = int64_t(f);
  if (diff > 0.5L) return i + 1;
  if (diff < 0.5L) return i;
  // An exact half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 has floor -3,
  // which is odd, so it gives -2.
  return (i % 2 == 0) ? i : i + 1;
}

} // namespace rtl
