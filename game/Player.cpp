#include "game/Player.h"

#include <limits>

void TPlayerShip::AddMoney(int64_t amount) {
  int64_t m = int64_t(Money) + amount;
  if (m > std::numeric_limits<int32_t>::max()) m = std::numeric_limits<int32_t>::max();
  if (m < std::numeric_limits<int32_t>::min()) m = std::numeric_limits<int32_t>::min();
  Money = int32_t(m);
}
