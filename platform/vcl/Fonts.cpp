#include "Fonts.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace vcl {

namespace {

// The Windows faces, each mapped to installed faces that carry the Chinese glyphs.
const char* const aliases = R"(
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
    <prefer><family>Liberation Sans</family><family>WenQuanYi Micro Hei</family><family>Noto Sans CJK SC</family></prefer>
  </alias>
  <alias binding="same">
    <family>Times New Roman</family>
    <prefer><family>Liberation Serif</family><family>WenQuanYi Micro Hei</family><family>Noto Serif CJK SC</family></prefer>
  </alias>
  <alias><family>sans-serif</family><prefer><family>WenQuanYi Micro Hei</family><family>Liberation Sans</family></prefer></alias>
  <alias><family>serif</family><prefer><family>Liberation Serif</family><family>WenQuanYi Micro Hei</family></prefer></alias>
  <alias><family>monospace</family><prefer><family>Liberation Mono</family><family>WenQuanYi Micro Hei Mono</family></prefer></alias>
)";

bool isDirectory(const char* path)
{
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

std::string document(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>" + body + "</fontconfig>\n";
}

bool load(FcConfig* config, const std::string& xml)
{
    return FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.c_str()), FcTrue);
}

// The program shows only its own texts, so it needs only the faces above. When
// they are installed in their usual folders, fontconfig is given just those:
// reading the desktop's whole font set would cost a good part of start-up.
bool installOwnSet()
{
    if (std::getenv("FONTCONFIG_FILE") || std::getenv("FONTCONFIG_PATH"))
        return false;  // the user chose a configuration of their own
    static const char* const chinese[] = {"/usr/share/fonts/truetype/wqy", "/usr/share/fonts/opentype/noto"};
    static const char* const latin[] = {"/usr/share/fonts/truetype/liberation", "/usr/share/fonts/truetype/liberation2"};
    std::string dirs;
    bool haveChinese = false, haveLatin = false;
    for (const char* d : chinese)
        if (isDirectory(d)) {
            dirs += std::string("<dir>") + d + "</dir>";
            haveChinese = true;
        }
    for (const char* d : latin)
        if (isDirectory(d)) {
            dirs += std::string("<dir>") + d + "</dir>";
            haveLatin = true;
        }
    if (!haveChinese || !haveLatin)
        return false;
    FcConfig* config = FcConfigCreate();
    if (!config)
        return false;
    const std::string xml = document(dirs + "<cachedir>/var/cache/fontconfig</cachedir>"
                                            "<cachedir prefix=\"xdg\">fontconfig</cachedir>" + aliases);
    bool ok = load(config, xml) && FcConfigBuildFonts(config) && FcConfigSetCurrent(config);
    FcConfigDestroy(config);  // the current configuration keeps its own reference
    return ok;
}

}  // namespace

void installFontSubstitutes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (installOwnSet())
        return;
    if (FcInit())
        load(FcConfigGetCurrent(), document(aliases));
}

}  // namespace vcl
