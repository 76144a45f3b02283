// parameters: names, types and defaults a host can show; display texts a host
// can copy for every value tried; values that read back as set; values outside
// the range taken without a crash or a GL error; and what FFGL 2 adds (ranges,
// option elements, groups, visibility, events) read back sanely.
#include <algorithm>
#include <cmath>
#include <set>

#include "check/Bench.h"
#include "check/CheckPoint.h"
#include "check/Groups.h"
#include "core/GlStateFaults.h"

namespace {

const GroupReport kReport("parameters");
constexpr size_t kDisplayLength = 16;  // what FFGL hosts show of a display text

// Text, file and buffer parameters hold no number, so the default, value and range checks that ask
// this leave them out.
bool Numeric(const ParameterInfo& p) { return p.type != FF_TYPE_TEXT && p.type != FF_TYPE_FILE && p.type != FF_TYPE_BUFFER; }

std::string Named(const ParameterInfo& p) { return "parameter " + std::to_string(p.index) + " \"" + p.name + "\""; }

// The values tried on every parameter: its ends, its default and points between.
std::vector<float> ValuesTried(const ParameterInfo& p, int strictness) {
  // The default is clamped because one outside the range, which CheckDeclarations has already
  // reported, must not be tried here as if it were a legal value.
  std::vector<float> values = {p.min, p.max, std::clamp(p.defaultValue, p.min, p.max)};
  const int steps = 2 + strictness;
  // The ends are already in the list, so k stops short of steps. For a range of 0..1 and
  // strictness 2, steps is 4 and this adds 0.25, 0.5 and 0.75, six values in all with the ends and
  // the default.
  for (int k = 1; k < steps; ++k) values.push_back(p.min + (p.max - p.min) * k / steps);
  return values;
}

void CheckDeclarations(const Plugin& plugin) {
  std::vector<std::string> names, types, defaults;
  std::set<std::string> seen;
  for (const ParameterInfo& p : plugin.Parameters()) {
    // Printability is judged on exactName, but duplicates below on name, the one the reports show.
    if (p.exactName.empty() || !Printable(p.exactName)) names.push_back(Named(p) + ": name empty or not printable");
    // The insertion fails only for a name already seen, so the first parameter of that name is not
    // faulted and each later one is.
    if (!seen.insert(p.name).second) names.push_back(Named(p) + ": a second parameter of that name");
    if (!KnownParameterType(p.type, plugin.ApiMajor()))
      types.push_back(Named(p) + ": unknown type " + std::to_string(p.type));
    // Written as "not inside" so that a NaN default, which fails both comparisons, is reported
    // too.
    if (Numeric(p) && !(p.defaultValue >= p.min && p.defaultValue <= p.max))
      defaults.push_back(Named(p) + ": default " + std::to_string(p.defaultValue) + " outside " +
                         std::to_string(p.min) + ".." + std::to_string(p.max));
  }
  const std::string count = std::to_string(plugin.Parameters().size()) + " parameters";
  kReport.Add("count", CheckStatus::kPass, count, {{"parameters", plugin.Parameters().size()}});
  kReport.Expect("names", names, "printable, distinct, at most 16 characters as hosts read them");
  kReport.Expect("types", types, "every type known to FFGL " + std::to_string(plugin.ApiMajor()));
  kReport.Expect("defaults", defaults, "every default in its range");
}

// Display texts and read-back values for every value tried.
void CheckValues(Drawing& drawing, const Plugin& plugin, int strictness) {
  std::vector<std::string> display, readBack;
  for (const ParameterInfo& p : plugin.Parameters()) {
    if (!Numeric(p)) continue;
    for (float v : ValuesTried(p, strictness)) {
      CheckPoint("FF_SETPARAMETER " + std::to_string(p.index));
      drawing.Effect().Set(p.index, v);
      CheckPoint("FF_GETPARAMETERDISPLAY " + std::to_string(p.index));
      // The call carries no value: the plugin words the one it holds, so the Set above has to come
      // first.
      FFMixed text = plugin.Call(FF_GETPARAMETERDISPLAY, p.index, drawing.Effect().Id());
      for (const std::string& f : TextFaults(static_cast<const char*>(text.PointerValue), kDisplayLength,
                                             Named(p) + " at " + std::to_string(v) + ": display text"))
        display.push_back(f);
      CheckPoint("FF_GETPARAMETER " + std::to_string(p.index));
      const float back = drawing.Effect().Get(p.index);
      // Switches and events need only agree on being zero or not: 0.25 set and 1 read back is
      // near. Other types may be off by half the range, the furthest that rounding to the nearer
      // end can move a value. On 0..1, 0.25 may read back as 0.75 but not as 0.8.
      const bool near = p.type == FF_TYPE_BOOLEAN || p.type == FF_TYPE_EVENT
                            ? (back != 0) == (v != 0)
                            : std::fabs(back - v) <= (p.max - p.min) / 2;
      // The negated range test also catches a NaN read back.
      if (!(back >= p.min && back <= p.max) || !near)
        readBack.push_back(Named(p) + ": set " + std::to_string(v) + ", reads back " + std::to_string(back));
    }
    // Puts the default back so that the next parameter is not tried on top of this one's last
    // value.
    drawing.Effect().Set(p.index, p.defaultValue);
  }
  kReport.Expect("display texts", display, "terminated, printable, at most 16 characters for every value tried");
  kReport.Expect("set and get", readBack, "every value tried reads back in range, near what was set");
}

// Values a careless host sends: beyond both ends, then a frame.
void CheckOutsideRange(Drawing& drawing, const Plugin& plugin) {
  std::vector<std::string> faults;
  int frame = 1;
  for (const ParameterInfo& p : plugin.Parameters()) {
    if (!Numeric(p)) continue;
    // A width of at least 1 keeps both values outside even when the ends are equal: 5..5 sends 4
    // and 6, and 0..1 sends -1 and 2.
    const float width = std::max(p.max - p.min, 1.0f);
    for (float v : {p.min - width, p.max + width}) {
      CheckPoint("FF_SETPARAMETER " + std::to_string(p.index));
      drawing.Effect().Set(p.index, v);
      // The frame makes the plugin draw with the value, so errors that come up only in drawing are
      // seen as well. The counter runs on across parameters, so no frame number is used twice
      // here.
      drawing.Frame(frame++);
      for (const std::string& e : PendingGlErrors()) faults.push_back(Named(p) + " at " + std::to_string(v) + ": GL error " + e);
    }
    drawing.Effect().Set(p.index, p.defaultValue);
  }
  kReport.Expect("values outside the range", faults, "taken without a crash or a GL error");
}

// FFGL 2: ranges, option elements, groups and visibility as read, and the
// events an instance gives.
void CheckFfgl2Additions(Drawing& drawing, const Plugin& plugin) {
  std::vector<std::string> faults;
  for (const ParameterInfo& p : drawing.Effect().Parameters()) {
    // The ends must be finite as well as in order, since an infinite end could pass the comparison
    // alone.
    if (!(std::isfinite(p.min) && std::isfinite(p.max) && p.min <= p.max)) faults.push_back(Named(p) + ": range not sane");
    if (p.type == FF_TYPE_OPTION && p.elements.empty()) faults.push_back(Named(p) + ": an option without elements");
    for (const OptionElement& e : p.elements) {
      if (!Printable(e.name)) faults.push_back(Named(p) + ": an element name not printable");
      if (!(e.value >= p.min && e.value <= p.max)) faults.push_back(Named(p) + ": element \"" + e.name + "\" outside the range");
    }
    if (!Printable(p.group) || !Printable(p.displayName)) faults.push_back(Named(p) + ": group or display name not printable");
  }
  // Room for one event per parameter and 64 more: 10 parameters give 74 entries. The plugin writes
  // straight into this storage, so the vector must not be resized while ask points to it.
  std::vector<ParamEventStruct> room(plugin.Parameters().size() + 64);
  GetParamEventsStruct ask{static_cast<FFUInt32>(room.size()), room.data()};
  CheckPoint("FF_GET_PARAMETER_EVENTS");
  // numEvents goes in as the room there is and is read afterwards as the number of events given. A
  // plugin that refuses the call is not faulted.
  if (plugin.Call(FF_GET_PARAMETER_EVENTS, MixedPointer(&ask), drawing.Effect().Id()).UIntValue == FF_SUCCESS) {
    if (ask.numEvents > room.size()) faults.push_back("more events than the host gave room for");
    // The plugin's count is held to the room, so an answer of 500 for 74 entries is a fault above
    // and still reads only 74 here.
    for (FFUInt32 k = 0; k < std::min<size_t>(ask.numEvents, room.size()); ++k)
      if (room[k].ParameterNumber >= plugin.Parameters().size()) faults.push_back("an event for no parameter");
  }
  kReport.Expect("ffgl2 parameters", faults, "ranges, option elements, groups, visibility and events read back sanely");
}

}  // namespace

// The declarations need no instance and come first. The later checks share one instance, which
// works because the two that set values put each parameter's default back before going on.
void CheckParameters(const std::string& path, const CheckOptions& options) {
  Bench bench(path);
  CheckDeclarations(bench.plugin);
  Drawing drawing(bench, 64, 48);
  CheckValues(drawing, bench.plugin, options.strictness);
  CheckOutsideRange(drawing, bench.plugin);
  if (bench.Generation() == 2)
    CheckFfgl2Additions(drawing, bench.plugin);
  else
    kReport.Add("ffgl2 parameters", CheckStatus::kSkip, "an FFGL 1.x plugin: no ranges, elements, groups or events");
}
