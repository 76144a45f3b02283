/*
 * Renders each available effect to short clips and gathers the clips' last frames on one labelled
 * sheet. RenderGallery collects a row per effect, first the defaults and then what GalleryVariants
 * parses from the effect list, pads the rows to equal length and hands them flattened to
 * ComposeSheet. The first failed render ends the run, and the sheet is written last, so such a
 * failure leaves the finished clips but no new sheet.
 */
#include "render/Gallery.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "core/Files.h"
#include "core/Plugin.h"
#include "core/Report.h"
#include "media/Media.h"
#include "render/ContactSheet.h"
#include "render/Effects.h"
#include "render/Render.h"

namespace {

// One size for all renders, as ComposeSheet refuses pictures of differing sizes.
constexpr int kWidth = 256, kHeight = 144, kFrames = 60;

}  // namespace

std::vector<GalleryVariant> GalleryVariants(const std::string& effect) {
  std::vector<GalleryVariant> variants;
  for (const Effect& e : Effects()) {
    if (e.name != effect) continue;
    for (const std::string& picture : e.gallery) {
      // "label: Name=value, Name=value"
      const size_t colon = picture.find(": ");
      // "soft: A=1, B=2" has its colon at 4, giving the label "soft"; the first setting runs from
      // 6 to the comma at 9, and the next starts at 11.
      GalleryVariant variant{picture.substr(0, colon), {}};
      for (size_t start = colon + 2; start < picture.size();) {
        size_t end = picture.find(", ", start);
        if (end == std::string::npos) end = picture.size();
        variant.settings.push_back(picture.substr(start, end - start));
        start = end + 2;
      }
      variants.push_back(std::move(variant));
    }
  }
  return variants;
}

std::vector<std::string> RenderGallery(const std::string& pluginFolder, const std::string& outputFolder, bool ffgl2) {
  // Every render would fail the same way: say so once.
  std::error_code error;
  std::filesystem::create_directories(outputFolder, error);
  if (error) throw MediaError("cannot write " + outputFolder + ": " + error.message());
  // One row per effect: its defaults, then its variants.
  std::vector<std::vector<Image>> rows;
  std::vector<std::vector<std::string>> rowLabels;
  std::vector<std::string> files;
  for (const Effect& effect : Effects()) {
    const std::string name = ffgl2 ? effect.name + "2" : effect.name;
    const std::string plugin = EffectPlugin(name, pluginFolder);
    if (!FileExists(plugin)) continue;
    // Looked up by the plain name, so both plugin forms show the same settings.
    std::vector<GalleryVariant> variants = GalleryVariants(effect.name);
    // The defaults become entry 0, so v numbers the variants from 1: tunnel.mp4, tunnel-1.mp4,
    // tunnel-2.mp4.
    variants.insert(variants.begin(), {"", {}});
    rows.emplace_back();
    rowLabels.emplace_back();
    for (size_t v = 0; v < variants.size(); ++v) {
      RenderJob job;
      job.plugins = {plugin};
      job.output = outputFolder + "/" + name + (v ? "-" + std::to_string(v) : "") + ".mp4";
      job.width = kWidth;
      job.height = kHeight;
      job.frames = kFrames;
      for (const std::string& s : variants[v].settings) job.settings.push_back(ParseSetting(s));
      Report(Message::kStep, "gallery: " + job.output);
      RenderResult result;
      try {
        result = Render(job);
      } catch (const Interrupted&) {
        // Passed on unchanged, so a requested stop does not reach the caller as a failed picture.
        throw;
      } catch (const std::exception& e) {
        throw std::runtime_error("gallery picture " + job.output + ": " + e.what());
      }
      files.insert(files.end(), result.files.begin(), result.files.end());
      rows.back().push_back(std::move(result.last));
      rowLabels.back().push_back(name + (v ? " " + variants[v].label : ""));
    }
  }
  if (rows.empty()) throw UsageError("no effects are available in " + pluginFolder);
  size_t columns = 0;
  for (const auto& row : rows) columns = std::max(columns, row.size());
  std::vector<Image> pictures;
  std::vector<std::string> labels;
  for (size_t r = 0; r < rows.size(); ++r) {
    // ComposeSheet places pictures by index alone: after rows of 3 and 2 a filler is needed at
    // index 5, or the next effect would move up into that cell.
    rows[r].resize(columns);  // blank cells after an effect with fewer pictures
    rowLabels[r].resize(columns);
    pictures.insert(pictures.end(), rows[r].begin(), rows[r].end());
    labels.insert(labels.end(), rowLabels[r].begin(), rowLabels[r].end());
  }
  Image sheet = ComposeSheet(pictures, labels, static_cast<int>(columns));
  MediaWriter writer(outputFolder + "/gallery.png", sheet.width, sheet.height, 1, 1);
  writer.Write(sheet);
  writer.Finish();
  files.push_back(outputFolder + "/gallery.png");
  return files;
}
