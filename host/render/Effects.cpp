/*
 * Turns what a user types into a plugin file path, and a path back into a short name.
 * ResolvePlugin is the way in for loading: FindPlugin tries a path, then a listed effect, then a
 * file by name, and the file found is probed before its path is returned. The names of FFGL 2.1
 * forms are derived by adding "2" to the listed ones.
 */
#include "render/Effects.h"


#include <cstdlib>
#include <filesystem>

#include "core/Files.h"
#include "core/PluginProbe.h"
#include "core/Types.h"

namespace {

// An effect's FFGL 2.1 plugin file: "QZTunnel2.so" for "QZTunnel.so".
std::string Ffgl2File(const Effect& effect) { return PluginStem(effect.file) + "2.so"; }

}  // namespace

// Built on the first call and kept until exit, so the pointers FindEffect returns into it stay
// valid.
const std::vector<Effect>& Effects() {
  static const std::vector<Effect> effects = {
#include "EffectList.inc"
  };
  return effects;
}

const Effect* FindEffect(const std::string& nameOrFile) {
  bool hasSuffix = nameOrFile.size() > 3 && nameOrFile.compare(nameOrFile.size() - 3, 3, ".so") == 0;
  const std::string file = hasSuffix ? nameOrFile : nameOrFile + ".so";
  for (const Effect& e : Effects())
    if (e.name == nameOrFile || e.file == file) return &e;
  return nullptr;
}

std::string ShortName(const std::string& pluginPath) {
  for (const Effect& e : Effects()) {
    if (PluginStem(e.file) == PluginStem(pluginPath)) return e.name;
    if (PluginStem(Ffgl2File(e)) == PluginStem(pluginPath)) return e.name + "2";
  }
  return "";
}

std::string Ffgl2Folder(const std::string& pluginFolder) {
  std::filesystem::path folder(pluginFolder);
  // A trailing slash leaves an empty last component; without this step the result would be
  // plugins/plugins-ffgl2 instead of a sibling folder.
  if (!folder.has_filename()) folder = folder.parent_path();  // "plugins/"
  return (folder.parent_path() / "plugins-ffgl2").string();
}

std::string EffectPlugin(const std::string& name, const std::string& folder) {
  if (const Effect* e = FindEffect(name)) return folder + "/" + e->file;
  // For an empty name size() - 1 wraps round, substr still gives "", and the check on base keeps
  // back() off an empty string. A name typed with ".so" does not end in "2", so a 2.1 file given
  // with its extension is left to FindPlugin's folder search.
  const std::string base = name.substr(0, name.size() - 1);
  if (const Effect* e = !base.empty() && name.back() == '2' ? FindEffect(base) : nullptr)
    return Ffgl2Folder(folder) + "/" + Ffgl2File(*e);
  return "";
}

bool NamesEffect(const std::string& text, size_t position, const std::string& pluginPath) {
  return text == std::to_string(position + 1) || text == PluginStem(pluginPath) ||
         text == pluginPath.substr(pluginPath.rfind('/') + 1) || text == ShortName(pluginPath);
}

std::string PluginStem(const std::string& path) {
  std::string file = path.substr(path.rfind('/') + 1);
  return file.substr(0, file.rfind('.'));
}

std::string PluginFolder() {
  // A variable that is set but empty counts as unset.
  if (const char* folder = std::getenv("STARGARDEN_PLUGINS"); folder && *folder) return folder;
  const std::string command = CommandFolder();
  if (command.empty()) return "plugins";
  const std::filesystem::path folder(command);
  if (std::filesystem::is_directory(folder / "plugins")) return folder / "plugins";  // the build folder
  return (folder / STARGARDEN_INSTALLED_PLUGINS).lexically_normal();  // an installed prefix
}

namespace {

std::string FindPlugin(const std::string& effectOrPath, const std::string& folder) {
  if (effectOrPath.find('/') != std::string::npos) {
    if (!FileExists(effectOrPath)) throw UsageError("no plugin file " + effectOrPath);
    return effectOrPath;
  }
  if (const std::string path = EffectPlugin(effectOrPath, folder); !path.empty()) {
    // A listed effect whose file is absent fails here and is not searched for elsewhere.
    if (!FileExists(path)) throw UsageError("effect \"" + ShortName(path) + "\" is not available: no " + path);
    return path;
  }
  bool hasSuffix = effectOrPath.size() > 3 && effectOrPath.compare(effectOrPath.size() - 3, 3, ".so") == 0;
  std::string file = hasSuffix ? effectOrPath : effectOrPath + ".so";
  for (const std::string& dir : {folder, Ffgl2Folder(folder)})
    if (FileExists(dir + "/" + file)) return dir + "/" + file;
  // Only a name typed with .so may come from the current folder, so a plain word never picks up a
  // stray file there.
  if (hasSuffix && FileExists(file)) return "./" + file;  // dlopen looks for a bare name on the library path
  std::string known;
  for (const Effect& e : Effects()) known += (known.empty() ? "" : ", ") + e.name;
  throw UsageError("unknown effect \"" + effectOrPath + "\" (effects: " + known +
                   ", each with \"2\" for its FFGL 2.1 form; or give a plugin file)");
}

}  // namespace

std::string ResolvePlugin(const std::string& effectOrPath, const std::string& folder) {
  std::string path = FindPlugin(effectOrPath, folder);
  ProbePluginLoad(path);
  return path;
}
