// Gallery.h — every available effect rendered from the test pattern at its
// defaults and at two striking settings: a short clip each and one contact
// sheet, gallery.png, with the pictures labelled.
#pragma once

#include <string>
#include <vector>

struct GalleryVariant {
  std::string label;                 // written under the picture, after the effect name
  std::vector<std::string> settings;  // --set texts
};

// The settings shown for an effect besides its defaults, from the list of
// effects (none for unknown names).
std::vector<GalleryVariant> GalleryVariants(const std::string& effect);

// Writes DIR/NAME.mp4, DIR/NAME-1.mp4, DIR/NAME-2.mp4 … and DIR/gallery.png
// for every effect whose plugin is in the folder (with ffgl2, whose FFGL 2.1
// form is in the folder beside it: DIR/tunnel2.mp4 …); returns the files written.
// A render that fails fails the gallery with its reason (a misspelt setting
// must not pass as a skipped picture). Needs a current GlContext.
std::vector<std::string> RenderGallery(const std::string& pluginFolder, const std::string& outputFolder,
                                       bool ffgl2 = false);
