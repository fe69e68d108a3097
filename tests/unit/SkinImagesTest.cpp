// SPDX-License-Identifier: GPL-3.0-or-later
// The nine skin images as the window loads them: their bitmap format, and the rules that let
// the window rebuild its picture from the background and put the small images over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DibFile.h"
#include "IconArt.h"
#include "IconFile.h"
#include "SkinArt.h"
#include "SkinLayout.h"
#include "os/Dib.h"
#include "os/Resources.h"
#include "support/LittleEndian.h"

namespace {

// Checks the skin bitmaps on three levels: the raw bytes of each resource, the decoded pixels set
// against the background picture, and the committed files set against what the drawing code
// produces. Resource fetches the bytes and Image decodes them, both by name, while Pixel and
// Channel take the result apart for the comparisons. The table of names and places gives the
// expected sizes, and the spot in the background where a small image lies. The tests share no
// mutable state, so their order does not matter.
struct ImageSpec {
  const char* name;
  skin::Place place;
};

// The two states of a key or lamp use one place, so their images must have the same size. Places
// count in window pixels, and PENDU fills the window from 0, 0, so a place also addresses PENDU's
// own pixels.
const ImageSpec kImages[] = {
    {"PENDU", {0, 0, skin::kWindowWidth, skin::kWindowHeight}},
    {"OFF_UP", skin::kOffKey},
    {"OFF_DOWN", skin::kOffKey},
    {"PAUSE_UP", skin::kPauseKey},
    {"PAUSE_DOWN", skin::kPauseKey},
    {"GREEN_OFF", skin::kGreenLamp},
    {"GREEN_ON", skin::kGreenLamp},
    {"RED_OFF", skin::kRedLamp},
    {"RED_ON", skin::kRedLamp},
};

// Throws because the ASSERT_ macros work only in functions that return void; GoogleTest turns the
// exception into a failure of the running test. Image does the same.
os::ResourceBytes Resource(const std::string& name) {
  const auto bytes = os::FindResource(name, os::ResourceType::Bitmap);
  if (!bytes) throw std::runtime_error("missing bitmap resource " + name);
  return *bytes;
}

os::DibImage Image(const std::string& name) {
  auto image = os::DecodeDib(Resource(name));
  if (!image) throw std::runtime_error("undecodable bitmap resource " + name);
  return *image;
}

// Rows follow one another without padding, the top one first: in an image 10 wide, (3, 2) is at 2
// * 10 + 3 = 23. The caller keeps x and y inside the image.
std::uint32_t Pixel(const os::DibImage& image, int x, int y) {
  return image.pixels[static_cast<std::size_t>(y * image.width + x)];
}

// Red is at shift 16, green at 8 and blue at 0, so 0x88FF21 gives 136, 255 and 33.
int Channel(std::uint32_t pixel, int shift) { return static_cast<int>(pixel >> shift & 0xFF); }
// The three channels must be equal without tolerance: 0x808081 is already no grey.
bool IsGrey(std::uint32_t pixel) {
  return Channel(pixel, 16) == Channel(pixel, 8) && Channel(pixel, 8) == Channel(pixel, 0);
}

using pendulix_tests::Le16;
using pendulix_tests::Le32;


TEST(SkinImagesTest, EachResourceIsABottomUp24BitDibOfItsSize) {
  for (const ImageSpec& entry : kImages) {
    SCOPED_TRACE(entry.name);
    const int width = entry.place.width;
    const int height = entry.place.height;
    // 17 pixels take 51 bytes, rounded up to 52; 16 pixels take 48 and need no padding.
    const int stride = (width * 3 + 3) / 4 * 4;  // rows of whole 32-bit words
    const int pixelBytes = stride * height;
    const os::ResourceBytes bytes = Resource(entry.name);
    // A bitmap resource begins with the info header, without the file header a .bmp has. The size
    // is asserted first because the reads below go up to the last byte.
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(40 + pixelBytes));
    EXPECT_EQ(Le32(bytes, 0), 40u);  // header size
    EXPECT_EQ(Le32(bytes, 4), static_cast<std::uint32_t>(width));
    EXPECT_EQ(Le32(bytes, 8), static_cast<std::uint32_t>(height));  // positive: bottom-up
    EXPECT_EQ(Le16(bytes, 12), 1u);                                // planes
    EXPECT_EQ(Le16(bytes, 14), 24u);                               // bits a pixel
    EXPECT_EQ(Le32(bytes, 16), 0u);                                // uncompressed
    EXPECT_EQ(Le32(bytes, 20), static_cast<std::uint32_t>(pixelBytes));
    // 72 / 0.0254 is 2834.6 pixels a metre, with the fraction dropped.
    EXPECT_EQ(Le32(bytes, 24), 2834u);  // 72 dots per inch
    EXPECT_EQ(Le32(bytes, 28), 2834u);
    EXPECT_EQ(Le32(bytes, 32), 0u);  // no colour table
    EXPECT_EQ(Le32(bytes, 36), 0u);
    // Padding is no part of the picture, so a stray value in it can be found only in the raw
    // bytes.
    for (int row = 0; row < height; ++row)
      for (int pad = width * 3; pad < stride; ++pad)
        ASSERT_EQ(bytes[40 + static_cast<std::size_t>(row * stride + pad)], std::byte{0}) << "row " << row;
  }
}

TEST(SkinImagesTest, BackgroundAlreadyShowsTheRaisedKeysAndUnlitLamps) {
  const os::DibImage background = Image("PENDU");
  for (const char* name : {"PAUSE_UP", "OFF_UP", "GREEN_OFF", "RED_OFF"}) {
    SCOPED_TRACE(name);
    // The name is compared as a std::string, since == on two const char* compares addresses. The
    // result is dereferenced at once, so a name listed above must also be in kImages.
    const ImageSpec& entry = *std::ranges::find_if(kImages, [&](const ImageSpec& s) { return s.name == std::string(name); });
    const os::DibImage image = Image(name);
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        ASSERT_EQ(Pixel(image, x, y), Pixel(background, entry.place.left + x, entry.place.top + y))
            << "at " << x << "," << y;
  }
}

TEST(SkinImagesTest, TheTwoImagesOfAKeyOrLampAgreeWhereTheyShowTheBackground) {
  const os::DibImage background = Image("PENDU");
  struct Pair {
    const char* first;
    const char* second;
    skin::Place place;
    bool keyEdges;  // keys share two columns and two rows, lamps their outer ring
  };
  for (const Pair& pair : {Pair{"PAUSE_UP", "PAUSE_DOWN", skin::kPauseKey, true},
                           Pair{"OFF_UP", "OFF_DOWN", skin::kOffKey, true},
                           Pair{"GREEN_OFF", "GREEN_ON", skin::kGreenLamp, false},
                           Pair{"RED_OFF", "RED_ON", skin::kRedLamp, false}}) {
    SCOPED_TRACE(pair.second);
    const os::DibImage first = Image(pair.first);
    const os::DibImage second = Image(pair.second);
    // The loops take their bounds from the first image and read the second with the same
    // coordinates.
    ASSERT_EQ(first.width, second.width);
    ASSERT_EQ(first.height, second.height);
    bool differSomewhere = false;
    for (int y = 0; y < first.height; ++y)
      for (int x = 0; x < first.width; ++x) {
        // For a key these are the left two columns and the top two rows: (1, 9) and (9, 1) are
        // shared, (2, 2) is not.
        const bool shared = pair.keyEdges ? x < 2 || y < 2
                                          : x == 0 || y == 0 || x == first.width - 1 || y == first.height - 1;
        if (shared) {
          ASSERT_EQ(Pixel(second, x, y), Pixel(first, x, y)) << "at " << x << "," << y;
          ASSERT_EQ(Pixel(second, x, y), Pixel(background, pair.place.left + x, pair.place.top + y))
              << "at " << x << "," << y;
        }
        differSomewhere |= Pixel(second, x, y) != Pixel(first, x, y);
      }
    // Without this, a pair made of one picture twice would pass the comparisons above.
    EXPECT_TRUE(differSomewhere);
  }
}

TEST(SkinImagesTest, SpinBoxPlacesAreLeftPlain) {
  // Grey and smooth there, so no lettering, edge, key or lamp shadow reaches into them.
  const os::DibImage background = Image("PENDU");
  // Right() and Bottom() are the last column and row inside the box, hence the <= in both loops.
  for (const skin::Place& box : {skin::kTempoBox, skin::kBeatsBox})
    for (int y = box.top; y <= box.Bottom(); ++y)
      for (int x = box.left; x <= box.Right(); ++x) {
        const std::uint32_t pixel = Pixel(background, x, y);
        ASSERT_TRUE(IsGrey(pixel)) << "at " << x << "," << y;
        // The first column has no neighbour inside the box, so a step across the box's edge is not
        // judged. As the pixel is grey, its blue channel stands for all three.
        if (x > box.left) {
          ASSERT_LE(std::abs(Channel(pixel, 0) - Channel(Pixel(background, x - 1, y), 0)), 2) << "at " << x << "," << y;
        }
        if (y > box.top) {
          ASSERT_LE(std::abs(Channel(pixel, 0) - Channel(Pixel(background, x, y - 1), 0)), 3) << "at " << x << "," << y;
        }
      }
}

TEST(SkinImagesTest, BackgroundIsGreyApartFromTheLampWells) {
  const os::DibImage background = Image("PENDU");
  int colouredInWells = 0;
  for (int y = 0; y < background.height; ++y)
    for (int x = 0; x < background.width; ++x) {
      const bool inWell = skin::kGreenLamp.Contains(x, y) || skin::kRedLamp.Contains(x, y);
      if (!inWell) {
        ASSERT_TRUE(IsGrey(Pixel(background, x, y))) << "at " << x << "," << y;
      } else if (!IsGrey(Pixel(background, x, y))) {
        ++colouredInWells;
      }
    }
  // A disc 15 pixels across covers about 177 pixels, so the bound of 150 for each ball leaves room
  // for grey ones. The count also keeps a background with empty wells from passing.
  EXPECT_GT(colouredInWells, 2 * 150);  // two balls of about 15 pixels across
}

TEST(SkinImagesTest, LampsAreGlassBallsOfTheirColours) {
  struct Ball {
    const char* name;
    int red, green, blue;
  };
  for (const Ball& ball : {Ball{"GREEN_OFF", 47, 91, 78}, Ball{"GREEN_ON", 136, 255, 33}, Ball{"RED_OFF", 91, 12, 32},
                           Ball{"RED_ON", 255, 11, 47}}) {
    SCOPED_TRACE(ball.name);
    const os::DibImage lamp = Image(ball.name);
    // (8, 8) is the middle of the ball's span from 1 to 15. With the tolerance of 20, the red of
    // GREEN_OFF may lie between 27 and 67.
    const std::uint32_t centre = Pixel(lamp, 8, 8);
    EXPECT_NEAR(Channel(centre, 16), ball.red, 20);
    EXPECT_NEAR(Channel(centre, 8), ball.green, 20);
    EXPECT_NEAR(Channel(centre, 0), ball.blue, 20);
    // A white highlight at the upper left; the ball stays inside x 1..15, y 1..15 and is round,
    // so the square's inner corners show the plate around it.
    int brightestX = 0, brightestY = 0, brightest = -1;
    for (int y = 0; y < lamp.height; ++y)
      for (int x = 0; x < lamp.width; ++x) {
        const std::uint32_t pixel = Pixel(lamp, x, y);
        const int lightness = Channel(pixel, 16) + Channel(pixel, 8) + Channel(pixel, 0);
        // Strictly greater keeps the first of equally bright pixels in reading order; starting
        // from -1 lets even a black pixel count.
        if (lightness > brightest) {
          brightest = lightness;
          brightestX = x;
          brightestY = y;
        }
      }
    EXPECT_LT(brightestX, 8);
    EXPECT_LT(brightestY, 8);
    // The sum can reach 765, and more than 600 takes a near-white pixel: the centre colour of
    // GREEN_ON adds up to only 424.
    EXPECT_GT(brightest, 3 * 200);
    // From the centre to such a corner is 7 across and 7 down, about 9.9 pixels, beyond the ball's
    // radius of about 7.5.
    for (const auto& [x, y] : {std::pair{1, 1}, std::pair{15, 1}, std::pair{1, 15}, std::pair{15, 15}})
      EXPECT_TRUE(IsGrey(Pixel(lamp, x, y))) << "corner " << x << "," << y;
  }
}

// Reads the source tree, not the resources built into the program. Binary mode keeps the bytes
// unchanged, and a file that cannot be opened gives an empty vector, which then fails the
// comparison.
std::vector<std::uint8_t> ReadCommittedFile(const std::string& name) {
  std::ifstream file(std::string(PENDULIX_SOURCE_DIR) + "/src/app/resources/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(SkinImagesTest, CommittedFilesAreWhatTheSkinToolDraws) {
  for (const skin::SkinImage& image : skin::DrawSkinImages()) {
    SCOPED_TRACE(std::string(image.name));
    // The comparison is byte for byte, so the drawing code has to give the same result on each
    // machine that runs the tests. EXPECT_TRUE around == keeps a mismatch from printing the
    // contents.
    EXPECT_TRUE(ReadCommittedFile(std::string(image.name) + ".bmp") == skin::EncodeBmpFile(image.picture))
        << "run `cmake --build <build> --target skin_images` and commit src/app/resources";
  }
  EXPECT_TRUE(ReadCommittedFile("MAINICON.ico") == skin::EncodeIconFile(skin::DrawIconImages()));
}

}  // namespace
