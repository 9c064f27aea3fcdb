#pragma once
// The icon files the build drew: the window's icon, the program's MAINICON
// and the receipt print form's icon.

#include <cstdint>
#include <span>

std::span<const std::uint8_t> windowIcon();
std::span<const std::uint8_t> mainIcon();
std::span<const std::uint8_t> printFormIcon();
