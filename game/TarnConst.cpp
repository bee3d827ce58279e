/*
 * Holds the option name tables and formats integers with grouped digits for display.
 */
#include "game/TarnConst.h"

const char* const DetailNames[3] = {"Low", "Medium", "High"};
const char* const ResolutionNames[5] = {"640x400", "640x480", "800x600", "1024x768", "1280x1024"};

std::string FormatGroupedInt(int64_t value, int32_t minDigits) {
  bool negative = value < 0;
  // Negating in unsigned arithmetic keeps the lowest int64_t value valid, since its magnitude does
  // not fit in int64_t.
  uint64_t v = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
  std::string digits = std::to_string(v);
  if (int32_t(digits.size()) < minDigits) digits.insert(0, size_t(minDigits) - digits.size(), '0');
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where a multiple of three digits remains: "0010000" gets one at i = 1 and
    // one at i = 4.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}
