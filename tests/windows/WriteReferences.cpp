// write_windows_references DIR: what the Linux build draws, for the Windows
// test host to compare against. For every effect of the list, DIR/PLUGIN.txt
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

#include "Chain.h"
#include "Effects.h"
#include "FramePicture.h"
#include "Gallery.h"
#include "GlContext.h"
#include "Settings.h"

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

void WriteEffect(const Effect& effect, const std::string& folder) {
  const std::string path = std::string(STARGARDEN_PLUGIN_DIR) + "/" + effect.file;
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
  std::vector<std::vector<Setting>> settings(cases.size());
  std::vector<std::unique_ptr<EffectChain>> chains;
  for (size_t c = 0; c < cases.size(); ++c) {
    for (const std::string& text : cases[c].settings) settings[c].push_back(ParseSetting(text));
    chains.push_back(std::make_unique<EffectChain>(std::vector<std::string>{path}, settings[c]));
    chains.back()->Start(kPictureWidth, kPictureHeight, false);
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
      chains[c]->Draw(input.Struct(), nullptr, k, kPictureFrames).Read(picture.data());
      const std::string file = stem + "-" + std::to_string(c) + "-" + std::to_string(k) + ".rgba";
      WriteFile(folder + "/" + file, picture);
      lines[c] += "frame " + std::to_string(k) + " " + file + " " + std::to_string(settings[c].size());
      for (const Setting& s : settings[c])
        lines[c] += " " + std::to_string(plugin.ParameterIndex(s.name)) + " " +
                    std::to_string(Bits(SettingValue(s, k, kPictureFrames)));
      lines[c] += "\n";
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
    for (const Effect& effect : Effects()) WriteEffect(effect, argv[1]);
  } catch (const std::exception& e) {
    fprintf(stderr, "write_windows_references: %s\n", e.what());
    return 1;
  }
  return 0;
}
