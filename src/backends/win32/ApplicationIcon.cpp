// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/win32/ApplicationIcon.h"

#include <cstring>
#include <vector>

#include "os/ApplicationIdentity.h"

namespace win32_backend {
namespace {

// The image of the icon at `size`, or the one of 32 pixels that Windows scales; null for none.
HICON MakeIcon(int size) {
  auto image = os::ApplicationIconImage(size);
  if (!image) image = os::ApplicationIconImage(32);
  if (!image || image->pixels.empty()) return nullptr;
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = image->width;
  header.bV5Height = -image->height;  // top row first, as the image has it
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!colour) return nullptr;
  std::memcpy(bits, image->pixels.data(), image->pixels.size() * sizeof image->pixels[0]);
  // The alpha channel says what shows through; the mask is what Windows asks for beside it.
  const std::vector<BYTE> clearMask(static_cast<std::size_t>((image->width + 15) / 16 * 2) * image->height, 0);
  HBITMAP mask = CreateBitmap(image->width, image->height, 1, 1, clearMask.data());
  ICONINFO info{TRUE, 0, 0, mask, colour};
  HICON icon = mask ? CreateIconIndirect(&info) : nullptr;
  if (mask) DeleteObject(mask);
  DeleteObject(colour);
  return icon;
}

}  // namespace

ApplicationIcon::~ApplicationIcon() {
  if (big_) DestroyIcon(big_);
  if (small_) DestroyIcon(small_);
}

void ApplicationIcon::SetOn(HWND window) {
  if (!made_) {
    big_ = MakeIcon(GetSystemMetrics(SM_CXICON));
    small_ = MakeIcon(GetSystemMetrics(SM_CXSMICON));
    made_ = true;
  }
  if (big_) SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_));
  if (small_) SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_));
}

}  // namespace win32_backend
