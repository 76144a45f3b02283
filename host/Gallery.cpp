/*
 * Renders short clips of the effects found in a plugin folder, each with its defaults and then
 * with preset variants, and composes the last frames into one labelled sheet. The variant table
 * supplies setting strings, which become render jobs; their pictures and labels gather in parallel
 * rows that are padded and flattened for the sheet. A failed render costs only its own cell, while
 * an interruption or an unusable folder ends the run.
 */
#include "Gallery.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "ContactSheet.h"
#include "Effects.h"
#include "Media.h"
#include "Plugin.h"
#include "Render.h"

namespace {

constexpr int kWidth = 256, kHeight = 144, kFrames = 60;

}  // namespace

// An effect without an entry gets an empty list, so the gallery still renders its defaults.
std::vector<GalleryVariant> GalleryVariants(const std::string& effect) {
  if (effect == "tunnel")
    return {{"indepth", {"Count rings=0.2", "Delay mode=0.2"}},
            {"randall spin", {"Count rings=0.3", "Delay mode=1", "Rotate by Z=0.3:0.7"}}};
  if (effect == "boxes")
    return {{"chess", {"Count by X=0.2", "Count by Y=0.2", "Delay mode=0.6"}},
            {"randxyz turn", {"Delay mode=1", "RotateCube X=0.3:0.7"}}};
  if (effect == "screens")
    return {{"z1z2z3z4", {"Count by Z=0.2", "Delay mode=0.4"}},
            {"random", {"Randomize=0.5", "Random sample=0.3", "Blend mode=0.5"}}};
  if (effect == "fountain") return {{"dense", {"Count=0.5", "Density=0.8"}}, {"freeze", {"Freeze=1", "Gravity=0.3"}}};
  if (effect == "voxels")
    return {{"dense", {"Count by X=0.3", "Count by Y=0.3", "Count by Z=0.3"}},
            {"round turn", {"Point form=1", "Rotate by Y=0.3:0.7"}}};
  if (effect == "spheres")
    return {{"shells", {"Draw mode=0.3", "Count by R=0.05"}}, {"noise", {"Noise=0.6", "Extrusion=0.8"}}};
  return {};
}

std::vector<std::string> RenderGallery(const std::string& pluginFolder, const std::string& outputFolder) {
  // Every render would fail the same way: say so once.
  std::error_code error;
  std::filesystem::create_directories(outputFolder, error);
  if (error) throw MediaError("cannot write " + outputFolder + ": " + error.message());
  // One row per effect: its defaults, then its variants.
  std::vector<std::vector<Image>> rows;
  std::vector<std::vector<std::string>> rowLabels;
  std::vector<std::string> files;
  for (const Effect& effect : Effects()) {
    std::string plugin = pluginFolder + "/" + effect.file;
    // A missing plugin adds no row, which lets the checks after the loop tell "nothing found" from
    // "everything failed".
    if (!FileExists(plugin)) continue;
    std::vector<GalleryVariant> variants = GalleryVariants(effect.name);
    // The defaults take index 0, which has no suffix: tunnel gives tunnel.mp4, tunnel-1.mp4 and
    // tunnel-2.mp4.
    variants.insert(variants.begin(), {"", {}});
    rows.emplace_back();
    rowLabels.emplace_back();
    for (size_t v = 0; v < variants.size(); ++v) {
      RenderJob job;
      job.plugin = plugin;
      job.output = outputFolder + "/" + effect.name + (v ? "-" + std::to_string(v) : "") + ".mp4";
      job.width = kWidth;
      job.height = kHeight;
      job.frames = kFrames;
      for (const std::string& s : variants[v].settings) job.settings.push_back(ParseSetting(s));
      std::fprintf(stderr, "gallery: %s\n", job.output.c_str());
      try {
        RenderResult result = Render(job);
        files.insert(files.end(), result.files.begin(), result.files.end());
        // Picture and label are added together, only after Render has returned, so a failed render
        // leaves both lists the same length.
        rows.back().push_back(std::move(result.last));
        rowLabels.back().push_back(effect.name + (v ? " " + variants[v].label : ""));
      } catch (const Interrupted&) {
        // Caught ahead of the general handler so that an interruption stops the gallery instead of
        // passing for a skipped variant.
        throw;
      } catch (const std::exception& e) {
        // A setting this build of the effect lacks, or an effect that fails:
        // the sheet shows the rest.
        std::fprintf(stderr, "gallery: skipped: %s\n", e.what());
      }
    }
  }
  if (rows.empty()) throw UsageError("no effects are available in " + pluginFolder);
  if (files.empty()) throw UsageError("no effect in " + pluginFolder + " could be rendered");
  // The widest row sets the grid, since flattening needs rows of equal length. With rows of 3 and
  // 2 pictures, columns is 3, the second row gains an empty image and label, and the sheet
  // receives 6 cells. A variant after a skipped one moves left, keeping its own label.
  size_t columns = 0;
  for (const auto& row : rows) columns = std::max(columns, row.size());
  std::vector<Image> pictures;
  std::vector<std::string> labels;
  for (size_t r = 0; r < rows.size(); ++r) {
    rows[r].resize(columns);  // blank cells after a skipped variant
    rowLabels[r].resize(columns);
    pictures.insert(pictures.end(), rows[r].begin(), rows[r].end());
    labels.insert(labels.end(), rowLabels[r].begin(), rowLabels[r].end());
  }
  Image sheet = ComposeSheet(pictures, labels, static_cast<int>(columns));
  MediaWriter writer(outputFolder + "/gallery.png", sheet.width, sheet.height, 1, 1);
  writer.Write(sheet);
  writer.Finish();
  // The sheet comes last in the returned list, after the clips.
  files.push_back(outputFolder + "/gallery.png");
  return files;
}
