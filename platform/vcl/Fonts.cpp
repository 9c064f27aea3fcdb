#include "Fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vcl {

namespace {

// One face of the map, with the file that Debian installs it as.
struct Face {
    const char* family;
    const char* usualFile;
};

// The Chinese faces, best first; the first that is installed draws every
// Chinese glyph of every face.
const Face chineseFaces[] = {
    {"WenQuanYi Micro Hei", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"},
    {"Noto Sans CJK SC", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"},
};

// The metric twins of the Windows Latin faces (fonts-liberation, or
// fonts-liberation2 on its own).
const Face latinFaces[][2] = {
    {{"Liberation Sans", "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"},
     {"Liberation Sans", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"}},
    {{"Liberation Serif", "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf"},
     {"Liberation Serif", "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"}},
    {{"Liberation Mono", "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf"},
     {"Liberation Mono", "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf"}},
};

// The Windows faces, each mapped to its stand-in and then to the Chinese faces.
std::string aliases(const std::vector<std::string>& chinese)
{
    const auto alias = [&](const char* face, const char* before, const char* after) {
        std::string prefer;
        if (*before)
            prefer += std::string("<family>") + before + "</family>";
        for (const std::string& f : chinese)
            prefer += "<family>" + f + "</family>";
        if (*after)
            prefer += std::string("<family>") + after + "</family>";
        return std::string("<alias binding=\"same\"><family>") + face + "</family><prefer>" + prefer
               + "</prefer></alias>";
    };
    return alias("MS Sans Serif", "", "Liberation Sans") + alias("宋体", "", "") + alias("SimSun", "", "")
           + alias("Arial", "Liberation Sans", "") + alias("Times New Roman", "Liberation Serif", "")
           + alias("sans-serif", "", "Liberation Sans") + alias("serif", "Liberation Serif", "")
           + alias("monospace", "Liberation Mono", "");
}

bool isFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string folderOf(const std::string& file) { return file.substr(0, file.find_last_of('/')); }

std::string document(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>" + body + "</fontconfig>\n";
}

bool load(FcConfig* config, const std::string& xml)
{
    return FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.c_str()), FcTrue);
}

// Fontconfig's own configuration, read only when a face of the map is not in
// Debian's folders (another distribution, or the user's own fonts).
class SystemFonts {
public:
    ~SystemFonts()
    {
        if (config_)
            FcConfigDestroy(config_);
    }
    // The file of the family, or empty where it is not installed.
    std::string fileOf(const char* family)
    {
        if (!config_ && !(config_ = FcInitLoadConfigAndFonts()))
            return {};
        FcPattern* pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family, nullptr);
        FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
        FcFontSet* fonts = FcFontList(config_, pattern, objects);
        std::string file;
        FcChar8* name = nullptr;
        if (fonts && fonts->nfont > 0 && FcPatternGetString(fonts->fonts[0], FC_FILE, 0, &name) == FcResultMatch)
            file = reinterpret_cast<const char*>(name);
        if (fonts)
            FcFontSetDestroy(fonts);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        return file;
    }

private:
    FcConfig* config_ = nullptr;
};

// The first face of the list that is installed, and the folder it lies in.
bool find(SystemFonts& system, const Face* faces, std::size_t count, std::string& family, std::string& folder)
{
    for (std::size_t i = 0; i < count; ++i) {
        std::string file = faces[i].usualFile;
        if (!isFile(file))
            file = system.fileOf(faces[i].family);
        if (!file.empty()) {
            family = faces[i].family;
            folder = folderOf(file);
            return true;
        }
    }
    return false;
}

// Fontconfig is given only the faces of the map: whatever else the desktop
// has installed (Chinese fonts above all, which fontconfig would rank by its
// own rules) can then neither stand in for a face nor lend it a missing glyph,
// so the program draws the same on every machine. Reading the desktop's whole
// font set would also cost a good part of start-up.
bool installOwnSet()
{
    if (std::getenv("FONTCONFIG_FILE") || std::getenv("FONTCONFIG_PATH"))
        return false;  // the user chose a configuration of their own
    SystemFonts system;
    std::string chinese, folder;
    if (!find(system, chineseFaces, std::size(chineseFaces), chinese, folder))
        return false;
    std::vector<std::string> folders = {folder}, families = {chinese};
    for (const auto& twins : latinFaces) {
        std::string family;
        if (!find(system, twins, std::size(twins), family, folder))
            return false;
        families.push_back(family);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    std::string xml;
    for (const std::string& f : folders)
        xml += "<dir>" + f + "</dir>";
    xml += "<cachedir>/var/cache/fontconfig</cachedir><cachedir prefix=\"xdg\">fontconfig</cachedir>";
    xml += "<selectfont><acceptfont>";
    for (const std::string& f : families)
        xml += "<pattern><patelt name=\"family\"><string>" + f + "</string></patelt></pattern>";
    xml += "</acceptfont><rejectfont><pattern/></rejectfont></selectfont>";  // every other face
    xml += aliases({chinese});
    FcConfig* config = FcConfigCreate();
    if (!config)
        return false;
    bool ok = load(config, document(xml)) && FcConfigBuildFonts(config) && FcConfigSetCurrent(config);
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
    // The map's faces are not installed, or the user configures fontconfig:
    // the Windows faces still get the best stand-ins there are.
    if (!FcInit())
        return;
    std::vector<std::string> chinese;
    for (const Face& face : chineseFaces)
        chinese.push_back(face.family);
    load(FcConfigGetCurrent(), document(aliases(chinese)));
}

}  // namespace vcl
