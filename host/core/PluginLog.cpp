#include "core/PluginLog.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <string_view>
#include <utility>

#include "core/Report.h"

namespace {

using LogCallback = void (*)(const char*);

// The callback takes no context, so each loaded library gets a function of
// its own: one per slot, and the slot names the library. A library loaded
// twice (two Plugins of one file) is one library with one callback.
constexpr int kSlots = 64;
struct Slot {
  void* library = nullptr;
  std::string name;
  int users = 0;
};
std::mutex slotsMutex;
Slot slots[kSlots];

void Forward(int slot, const char* text) {
  std::string name;
  {
    std::lock_guard<std::mutex> lock(slotsMutex);
    name = slots[slot].name;
  }
  if (name.empty() || !text) return;  // a library whose plugin is gone
  for (std::string_view rest = text; !rest.empty();) {
    const std::string_view line = rest.substr(0, rest.find('\n'));
    if (!line.empty()) Report(Message::kPluginLine, name + ": " + std::string(line));
    rest.remove_prefix(std::min(rest.size(), line.size() + 1));
  }
}

template <int... Slots>
constexpr std::array<LogCallback, kSlots> MakeCallbacks(std::integer_sequence<int, Slots...>) {
  return {[](const char* text) { Forward(Slots, text); }...};
}
constexpr std::array<LogCallback, kSlots> kCallbacks = MakeCallbacks(std::make_integer_sequence<int, kSlots>());

// The library's slot, taken anew when it has none; -1 when every slot is taken.
int Take(void* library, const std::string& name, bool& fresh) {
  std::lock_guard<std::mutex> lock(slotsMutex);
  int free = -1;
  for (int s = 0; s < kSlots; ++s) {
    if (slots[s].users > 0 && slots[s].library == library) {
      ++slots[s].users;
      return s;
    }
    if (slots[s].users == 0 && free < 0) free = s;
  }
  if (free >= 0) slots[free] = {library, name, 1};
  fresh = true;
  return free;
}

}  // namespace

PluginLog::PluginLog(const SharedLibrary& library, const std::string& name) {
  auto setLogCallback = reinterpret_cast<void (*)(LogCallback)>(library.Symbol("SetLogCallback"));
  if (!setLogCallback) return;
  bool fresh = false;
  slot = Take(library.Handle(), name, fresh);
  if (slot >= 0 && fresh) setLogCallback(kCallbacks[slot]);
}

PluginLog::~PluginLog() {
  if (slot < 0) return;
  std::lock_guard<std::mutex> lock(slotsMutex);
  if (--slots[slot].users == 0) slots[slot] = Slot{};
}
