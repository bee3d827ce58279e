#pragma once
// Name tables of the options window and the number formats of HUD and shop.
#include <cstdint>
#include <string>

extern const char* const DetailNames[3];
extern const char* const ResolutionNames[5];

// Decimal digits grouped by threes with ',' and padded with leading zeros to minDigits:
// (10000, 7) gives "0,010,000" and (1234, 1) "1,234".
std::string FormatGroupedInt(int64_t value, int32_t minDigits);
