#pragma once
// The Windows faces that layouts name are not on a Linux desktop. Before the
// toolkit starts, fontconfig learns installed stand-ins for them that carry the
// Chinese glyphs: metric twins for Arial and Times New Roman, a sans face for
// "MS Sans Serif", a Chinese face for "宋体" (SimSun). Where those faces
// lie in their usual folders, the program sees only them.

namespace vcl {

void installFontSubstitutes();

}  // namespace vcl
