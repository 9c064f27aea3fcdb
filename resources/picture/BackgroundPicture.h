#pragma once
// The main window's background picture as the build wrote it: a progressive
// JPEG, 80 x 151 pixels, one colour per pixel row.

#include <cstdint>
#include <span>

std::span<const std::uint8_t> backgroundPicture();
