#pragma once
// The icon files the build drew: the window's icon and the program's MAINICON.

#include <cstdint>
#include <span>

std::span<const std::uint8_t> windowIcon();
std::span<const std::uint8_t> mainIcon();
