// load: the plugin opens as a host opens it, exports plugMain, and describes
// itself sanely: its information record, extended information, and
// capabilities that agree with what it then does.
#include <cstring>

#include "check/Bench.h"
#include "check/CheckPoint.h"
#include "check/Groups.h"
#include "core/Exports.h"

namespace {

const GroupReport kReport("load");

// A Linux library's other exports warn: a host loading with RTLD_GLOBAL may
// bind one plugin's symbols to another's. A DLL's do not: Windows binds each
// DLL's imports to the DLL that names them.
void CheckExports(const std::string& path) {
  const std::optional<LibraryFile> file = ReadLibraryFile(path);
  if (!file) return kReport.Add("exports", CheckStatus::kSkip, "neither an ELF library nor a DLL: exports not read");
  // plugMain stays out of this list, so an empty list later means that nothing else is exported.
  std::string others;
  bool plugMain = false;
  for (const std::string& name : file->exports) {
    if (name == "plugMain")
      plugMain = true;
    else
      others += (others.empty() ? "" : ", ") + name;
  }
  const bool elf = file->kind == LibraryFile::Kind::kLinux64;
  if (!plugMain)
    return kReport.Add("exports", CheckStatus::kFail,
                       elf ? "no plugMain in the dynamic symbol table" : "no plugMain in the export table");
  if (others.empty()) return kReport.Add("exports", CheckStatus::kPass, "plugMain only");
  // plugMain is known to be among the exports by now, hence the one taken off: four exports give
  // "3 more". The names are cut at 120 characters, which may split the last one.
  const std::string more = std::to_string(file->exports.size() - 1) + " more: " + others.substr(0, 120);
  if (!elf) return kReport.Add("exports", CheckStatus::kPass, "plugMain, and " + more);
  kReport.Add("exports", CheckStatus::kWarn,
              "exports more than plugMain (" + more + "); a host loading with RTLD_GLOBAL may bind one plugin's "
              "symbols to another's");
}

void CheckInformation(const Plugin& plugin) {
  CheckPoint("FF_GETINFO");
  FFMixed answer = plugin.Call(FF_GETINFO, 0u);
  const auto* info = static_cast<const PluginInfoStruct*>(answer.PointerValue);
  std::vector<std::string> faults = InformationFaults(*info);
  const PluginInformation read = plugin.Information();
  kReport.Expect("information record", faults,
                 "\"" + read.name + "\", id " + read.id + ", FFGL " + ApiVersionText(read.apiMajor, read.apiMinor) +
                     ", type " + std::to_string(read.type));
  CheckPoint("FF_GETEXTENDEDINFO");
  answer = plugin.Call(FF_GETEXTENDEDINFO, 0u);
  // The answer holds either a pointer or a status in the same field, so null and FF_FAIL are both
  // sorted out before it is used as an address. A plugin without the record gets a warning, not a
  // failure.
  if (!answer.PointerValue || reinterpret_cast<uintptr_t>(answer.PointerValue) == FF_FAIL)
    return kReport.Add("extended information", CheckStatus::kWarn, "no extended information record");
  const auto* extended = static_cast<const PluginExtendedInfoStruct*>(answer.PointerValue);
  // With a length of 4096, TextFaults reads at most 4097 bytes of a text, so one without its nul
  // is reported instead of being read on without end.
  faults = TextFaults(extended->Description, 4096, "description");
  for (const std::string& f : TextFaults(extended->About, 4096, "about text")) faults.push_back(f);
  kReport.Expect("extended information", faults,
                 "version " + VersionText(extended->PluginMajorVersion, extended->PluginMinorVersion));
}

// Holds the counts against each other and against the plugin type; more than one rule can be
// broken at once. A mixer answering minimum 2 and maximum 1 gets two faults: the minimum is above
// the maximum, and the maximum is below two.
std::vector<std::string> InputFaults(FFUInt32 type, FFUInt32 minimum, FFUInt32 maximum) {
  std::vector<std::string> faults;
  // FF_FAIL is a number like the counts themselves, so it has to leave here, before the
  // comparisons take it for a very large count.
  if (minimum == FF_FAIL || maximum == FF_FAIL) return {"the input counts are not answered"};
  if (minimum > maximum) faults.push_back("minimum inputs " + std::to_string(minimum) + " above the maximum");
  if (type == FF_SOURCE && minimum != 0) faults.push_back("a source that needs " + std::to_string(minimum) + " inputs");
  if (type == FF_EFFECT && minimum < 1) faults.push_back("an effect that needs no input");
  if (type == kMixerType && maximum < 2) faults.push_back("a mixer that takes fewer than two inputs");
  return faults;
}

// What the plugin answers, then what it does: a frame with its minimum inputs,
// and FF_SETTIME when it says it takes the time.
void CheckCapabilities(Bench& bench) {
  const Plugin& plugin = bench.plugin;
  CheckPoint("FF_GETPLUGINCAPS");
  const FFUInt32 minimum = plugin.Capability(FF_CAP_MINIMUMINPUTFRAMES);
  const FFUInt32 maximum = plugin.Capability(FF_CAP_MAXIMUMINPUTFRAMES);
  const FFUInt32 processGl = plugin.Capability(FF_CAP_PROCESSOPENGL);
  const FFUInt32 setTime = plugin.Capability(FF_CAP_SETTIME);
  std::vector<std::string> faults = InputFaults(plugin.Information().type, minimum, maximum);
  // Only FFGL 1.x plugins are held to an answer of 1; for FFGL 2 the answer just appears in the
  // report.
  if (bench.Generation() == 1 && processGl != 1)
    faults.push_back("FF_CAP_PROCESSOPENGL answered " + std::to_string(processGl) + ": FFGL 1.x hosts refuse it");
  // This instance lives to the end of the function because FF_SETTIME below is sent to its id.
  Drawing drawing(bench, 64, 48);
  if (drawing.Frame(1) != FF_SUCCESS)
    faults.push_back("a frame with the " + std::to_string(bench.inputs) + " inputs it asks for fails");
  // Only an answer of exactly 1 counts as a claim to take the time, so a plugin that answers
  // otherwise is not faulted for refusing the call. The time goes over as the address of a double,
  // which must stay alive during the call.
  if (setTime == 1) {
    double seconds = 1.5;
    CheckPoint("FF_SETTIME");
    if (plugin.Call(FF_SETTIME, MixedPointer(&seconds), drawing.Effect().Id()).UIntValue != FF_SUCCESS)
      faults.push_back("says it takes the time (FF_CAP_SETTIME) but refuses FF_SETTIME");
  }
  kReport.Expect("capabilities", faults,
                 "inputs " + std::to_string(minimum) + ".." + std::to_string(maximum) + ", process OpenGL " +
                     std::to_string(processGl) + ", set time " + std::to_string(setTime));
}

}  // namespace

// The exports are read from the file before the plugin is started, so they are reported even when
// it does not open. If the Bench throws, its text becomes the failed "opens" check and the group
// ends, since the later checks need a running plugin. The pointer lets the Bench be built inside
// the try block and used after it.
void CheckLoad(const std::string& path, const CheckOptions&) {
  CheckExports(path);
  std::unique_ptr<Bench> bench;
  try {
    CheckPoint("dlopen and start");
    bench = std::make_unique<Bench>(path);
  } catch (const std::exception& e) {
    return kReport.Add("opens", CheckStatus::kFail, e.what());
  }
  const PluginInformation info = bench->plugin.Information();
  kReport.Add("opens", CheckStatus::kPass,
              "FFGL " + ApiVersionText(info.apiMajor, info.apiMinor) + ", started with " +
                  (bench->Generation() == 2 ? "FF_INITIALISE_V2" : "FF_INITIALISE"),
              {{"apiMajor", info.apiMajor}, {"apiMinor", info.apiMinor}});
  CheckInformation(bench->plugin);
  CheckCapabilities(*bench);
}
