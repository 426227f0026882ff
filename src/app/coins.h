// Coin arithmetic: balances stay inside the 32-bit range the store holds, so a huge balance
// doubled or topped up stops at the limit instead of wrapping to a negative number.
#pragma once

#include <cstdint>
#include <limits>

constexpr int saturate_to_int(std::int64_t v) {
    constexpr std::int64_t lo = std::numeric_limits<int>::min();
    constexpr std::int64_t hi = std::numeric_limits<int>::max();
    return static_cast<int>(v < lo ? lo : v > hi ? hi : v);
}

constexpr int add_coins(int balance, int coins) {
    return saturate_to_int(static_cast<std::int64_t>(balance) + coins);
}

constexpr int double_coins(int balance) { return saturate_to_int(static_cast<std::int64_t>(balance) * 2); }
