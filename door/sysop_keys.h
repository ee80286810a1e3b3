#pragma once

// The SysOp's keys at the local keyboard and the actions they are bound to,
// as one table the key check and its tests walk.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/pc/keyboard.h"

namespace sgpt {

// What a SysOp key does.
enum class SysopAction {
  kDropToDos,
  kAddFiveMinutes,
  kTakeFiveMinutes,
  kShowCallerRecord,
  kChatWithCaller,
  kReturnCallerToBbs,
  kTypeEscape,  // not trapped: the key is typed as ESC; kept last
};
inline constexpr size_t kSysopActionCount =
    static_cast<size_t>(SysopAction::kTypeEscape) + 1;

// One SysOp key: the shift-state byte it must come with exactly (none: any),
// its scan code and its action.
struct SysopKey {
  std::optional<uint8_t> shift;
  uint8_t scan;
  SysopAction action;
};

// The SysOp's keys, in the order the door looks them up.
std::span<const SysopKey> SysopKeyTable();

// The action bound to a key from the local keyboard, if any.
std::optional<SysopAction> SysopActionOf(const PcKey& key);

// The text a key gives `lastKey`: its character, or code 0 and its scan code
// for a key without one.
std::string KeyText(const PcKey& key);

}  // namespace sgpt
