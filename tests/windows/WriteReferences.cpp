// write_windows_references DIR: what the Linux build draws, for the Windows
// test host to compare against. For every effect of the list and its FFGL 2.1
// form (with the same cases and values), DIR/PLUGIN.txt
// holds its information record and parameter table as the Linux plugin answers
// them (with the value each parameter reads back from a first instance, made
// and released before the cases), and one case per picture setting (the
// defaults, then each gallery setting), each frame with the parameter values
// set before it and the file of the picture drawn (RGBA, bottom row first).
// The cases draw at once, one instance each, frame k of every case before
// frame k + 1 of any: an effect's random numbers come from one generator per
// plugin and thread, so the host must call in this very order.
//
//   info API_MAJOR API_MINOR ID TYPE VERSION_MAJOR VERSION_MINOR NAME
//   description TEXT
//   about TEXT
//   parameter INDEX TYPE DEFAULT_BITS READ_BACK_BITS EXACT_NAME
//   case LABEL
//   frame K FILE COUNT INDEX BITS INDEX BITS ...
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FramePicture.h"
#include "core/GlContext.h"
#include "core/Settings.h"
#include "render/Chain.h"
#include "render/Effects.h"
#include "render/Gallery.h"

namespace {

FFUInt32 Bits(float value) {
  FFUInt32 bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0)
    throw std::runtime_error("cannot write " + path);
}

// The FFGL 2.1 forms the build made: "QZTunnel2,…".
bool HasFfgl2Form(const std::string& stem) {
  const std::string forms = "," + std::string(STARGARDEN_FFGL2_PLUGINS) + ",";
  return forms.find("," + stem + "2,") != std::string::npos;
}

void WriteEffect(const Effect& effect, const std::string& path, const std::string& folder) {
  const Plugin plugin(path);
  const std::string stem = PluginStem(path);
  FILE* out = fopen((folder + "/" + stem + ".txt").c_str(), "w");
  if (!out) throw std::runtime_error("cannot write in " + folder);
  const PluginInformation info = plugin.Information();
  fprintf(out, "info %u %u %s %u %u %u %s\ndescription %s\nabout %s\n", info.apiMajor, info.apiMinor, info.id.c_str(),
          info.type, info.pluginMajor, info.pluginMinor, info.name.c_str(), info.description.c_str(),
          info.about.c_str());
  {
    const Instance first(plugin, kPictureWidth, kPictureHeight);
    for (const ParameterInfo& p : plugin.Parameters())
      fprintf(out, "parameter %u %u %u %u %s\n", p.index, p.type, Bits(p.defaultValue), first.GetBits(p.index),
              p.exactName.c_str());
  }

  std::vector<GalleryVariant> cases = GalleryVariants(effect.name);
  cases.insert(cases.begin(), GalleryVariant{"defaults", {}});
  // Each value is set as the number it is, before its frame, so that both
  // forms of an effect get the same bits (a 2.x option would take a setting's
  // number as an element's index).
  std::vector<std::vector<Setting>> settings(cases.size());
  std::vector<std::unique_ptr<EffectChain>> chains;
  for (size_t c = 0; c < cases.size(); ++c) {
    for (const std::string& text : cases[c].settings) settings[c].push_back(ParseSetting(text));
    chains.push_back(std::make_unique<EffectChain>(std::vector<std::string>{path}, std::vector<Setting>{}));
    chains.back()->Start(kPictureWidth, kPictureHeight, false, Tempo{});
  }
  std::vector<std::string> lines(cases.size());
  for (size_t c = 0; c < cases.size(); ++c) {
    std::string label = cases[c].label;
    std::replace(label.begin(), label.end(), ' ', '-');
    lines[c] = "case " + label + "\n";
  }
  InputTexture input(kPictureWidth, kPictureHeight, false);
  std::vector<uint8_t> picture(4 * kPictureWidth * kPictureHeight);
  for (int k = 0; k < kPictureFrames; ++k) {
    FramePicture(k, picture.data());
    input.Upload(picture.data());
    for (size_t c = 0; c < cases.size(); ++c) {
      const std::string file = stem + "-" + std::to_string(c) + "-" + std::to_string(k) + ".rgba";
      lines[c] += "frame " + std::to_string(k) + " " + file + " " + std::to_string(settings[c].size());
      for (const Setting& s : settings[c]) {
        const FFUInt32 index = plugin.ParameterIndex(s.name);
        const float value = SettingValue(s, k, kPictureFrames);
        chains[c]->Set(0, index, value);
        lines[c] += " " + std::to_string(index) + " " + std::to_string(Bits(value));
      }
      lines[c] += "\n";
      chains[c]->Draw(input.Struct(), nullptr, k, kPictureFrames).Read(picture.data());
      WriteFile(folder + "/" + file, picture);
    }
  }
  for (const std::string& text : lines) fputs(text.c_str(), out);
  if (fclose(out) != 0) throw std::runtime_error("cannot write in " + folder);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: write_windows_references DIR\n");
    return 2;
  }
  try {
    GlContext context;
    for (const Effect& effect : Effects()) {
      WriteEffect(effect, std::string(STARGARDEN_PLUGIN_DIR) + "/" + effect.file, argv[1]);
      const std::string stem = PluginStem(effect.file);  // "QZTunnel" of "QZTunnel.so" → "QZTunnel2.so"
      if (HasFfgl2Form(stem))
        WriteEffect(effect, std::string(STARGARDEN_FFGL2_PLUGIN_DIR) + "/" + stem + "2" + effect.file.substr(stem.size()),
                    argv[1]);
    }
  } catch (const std::exception& e) {
    fprintf(stderr, "write_windows_references: %s\n", e.what());
    return 1;
  }
  return 0;
}
