// SPDX-License-Identifier: GPL-3.0-or-later
#include "SkinArt.h"

#include <stdexcept>
#include <string>

#include "FaceArt.h"
#include "KeyArt.h"
#include "LampArt.h"

namespace skin {
namespace {

// Paints two whole windows on copies of one plate, the first with raised keys and unlit lamps, the
// second with pressed keys and lit lamps, and cuts the key and lamp images out of them.
// ComposeWindow goes the other way and pastes images over the background at the places they carry.
// Images are found by name, so the names given in DrawSkinImages and those asked for in
// ComposeWindow must match exactly, or FindImage throws.
constexpr KeyWord kPauseWord{"PAUSE", 12};
constexpr KeyWord kOffWord{"OFF", 20};

Raster Cut(const Raster& window, const Place& place) {
  return window.Crop(place.left, place.top, place.width, place.height);
}

}  // namespace

std::vector<SkinImage> DrawSkinImages() {
  // Every image is cut from a whole window painted in the state it shows, so each one agrees
  // with the background wherever it shows the plate.
  Raster plate = PaintFace();
  // The wells are painted before the plate is copied, so both states share them. Their shadows
  // reach past the lamp's place, where a cut lamp image could not carry them.
  PaintLampWell(plate, kGreenLamp);
  PaintLampWell(plate, kRedLamp);

  Raster background = plate;
  PaintRaisedKey(background, kPauseKey, kPauseWord);
  PaintRaisedKey(background, kOffKey, kOffWord);
  PaintLampBall(background, kGreenLamp, kGreenOffGlass);
  PaintLampBall(background, kRedLamp, kRedOffGlass);

  Raster changed = plate;
  PaintPressedKey(changed, kPauseKey, kPauseWord);
  PaintPressedKey(changed, kOffKey, kOffWord);
  PaintLampBall(changed, kGreenLamp, kGreenOnGlass);
  PaintLampBall(changed, kRedLamp, kRedOnGlass);

  std::vector<SkinImage> images;
  images.push_back({"PENDU", {0, 0, kWindowWidth, kWindowHeight}, background});
  images.push_back({"OFF_UP", kOffKey, Cut(background, kOffKey)});
  images.push_back({"OFF_DOWN", kOffKey, Cut(changed, kOffKey)});
  images.push_back({"PAUSE_UP", kPauseKey, Cut(background, kPauseKey)});
  images.push_back({"PAUSE_DOWN", kPauseKey, Cut(changed, kPauseKey)});
  images.push_back({"GREEN_OFF", kGreenLamp, Cut(background, kGreenLamp)});
  images.push_back({"GREEN_ON", kGreenLamp, Cut(changed, kGreenLamp)});
  images.push_back({"RED_OFF", kRedLamp, Cut(background, kRedLamp)});
  images.push_back({"RED_ON", kRedLamp, Cut(changed, kRedLamp)});
  return images;
}

// The result refers into the given vector and must not outlive it.
const SkinImage& FindImage(const std::vector<SkinImage>& images, std::string_view name) {
  for (const SkinImage& image : images)
    if (image.name == name) return image;
  throw std::out_of_range("no skin image " + std::string(name));
}

Raster ComposeWindow(const std::vector<SkinImage>& images, bool pausePressed, bool lampsLit) {
  Raster window = FindImage(images, "PENDU").picture;
  const auto draw = [&](std::string_view name) {
    const SkinImage& image = FindImage(images, name);
    window.Paste(image.picture, image.place.left, image.place.top);
  };
  // A raised key needs no drawing, as the background already shows it.
  if (pausePressed) draw("PAUSE_DOWN");
  draw(lampsLit ? "GREEN_ON" : "GREEN_OFF");
  draw(lampsLit ? "RED_ON" : "RED_OFF");
  return window;
}

}  // namespace skin
