#include "Fonts.h"

#include <fontconfig/fontconfig.h>

namespace vcl {

namespace {

const char* const substitutes = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="same">
    <family>MS Sans Serif</family>
    <prefer><family>WenQuanYi Micro Hei</family><family>Noto Sans CJK SC</family><family>Liberation Sans</family></prefer>
  </alias>
  <alias binding="same">
    <family>宋体</family>
    <prefer><family>WenQuanYi Micro Hei</family><family>Noto Serif CJK SC</family><family>Noto Sans CJK SC</family></prefer>
  </alias>
  <alias binding="same">
    <family>SimSun</family>
    <prefer><family>WenQuanYi Micro Hei</family><family>Noto Serif CJK SC</family><family>Noto Sans CJK SC</family></prefer>
  </alias>
  <alias binding="same">
    <family>Arial</family>
    <prefer><family>Liberation Sans</family><family>WenQuanYi Micro Hei</family></prefer>
  </alias>
  <alias binding="same">
    <family>Times New Roman</family>
    <prefer><family>Liberation Serif</family><family>WenQuanYi Micro Hei</family></prefer>
  </alias>
</fontconfig>
)";

}  // namespace

void installFontSubstitutes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (!FcInit())
        return;
    FcConfig* config = FcConfigGetCurrent();
    FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(substitutes), FcTrue);
}

}  // namespace vcl
