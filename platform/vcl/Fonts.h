#pragma once
// The Windows faces that layouts name are not on a Linux desktop. Before the
// toolkit starts, fontconfig learns the program's map of stand-ins: metric
// twins for Arial and Times New Roman, and one Chinese face for "MS Sans
// Serif" and "宋体" (SimSun) that also gives every other face its Chinese
// glyphs. Where the map's faces are installed, fontconfig sees only them, so
// the program draws the same whatever else the desktop has installed.
// Every process that draws calls this before it creates its QApplication.

namespace vcl {

void installFontSubstitutes();

}  // namespace vcl
