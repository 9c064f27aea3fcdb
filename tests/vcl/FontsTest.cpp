// The program's font map, as the toolkit sees it once the controls have
// started: only the map's faces, each Windows face drawn with its stand-in,
// and every Chinese glyph from the one Chinese face, whatever other fonts the
// machine has (scripts/packages.txt installs Chinese fonts of its own to show it).

#include "VclTestEnvironment.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string chinese = "WenQuanYi Micro Hei";

// The faces that draw the text's glyphs, in alphabetical order.
std::string facesDrawing(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList faces;
    for (const QGlyphRun& run : layout.glyphRuns())
        faces << run.rawFont().familyName();
    faces.removeDuplicates();
    faces.sort();
    return faces.join(", ").toStdString();
}

}  // namespace

TEST(FontMap, TheToolkitSeesOnlyTheMapsFaces)
{
    QStringList families = QFontDatabase::families();
    // Qt lists the generic names besides the installed families.
    for (const char* generic : {"Monospace", "Sans Serif", "Serif"})
        families.removeAll(generic);
    families.sort();
    EXPECT_EQ(families.join(", ").toStdString(), "Liberation Mono, Liberation Sans, Liberation Serif, " + chinese);
    EXPECT_EQ(QFontDatabase::families(QFontDatabase::SimplifiedChinese).join(", ").toStdString(), chinese);
}

TEST(FontMap, EachWindowsFaceDrawsWithItsStandInAndItsChineseWithTheChineseFace)
{
    struct Case {
        const char* face;
        bool bold;
        const char* standIn;
    };
    const Case cases[] = {
        {"MS Sans Serif", false, "WenQuanYi Micro Hei"}, {"宋体", false, "WenQuanYi Micro Hei"},
        {"SimSun", true, "WenQuanYi Micro Hei"},         {"Arial", false, "Liberation Sans"},
        {"Arial", true, "Liberation Sans"},              {"Times New Roman", true, "Liberation Serif"},
        {"Times New Roman", false, "Liberation Serif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + (c.bold ? " bold" : ""));
        QFont font(QString::fromUtf8(c.face));
        font.setBold(c.bold);
        EXPECT_EQ(QFontInfo(font).family().toStdString(), c.standIn);
        const std::string faces = facesDrawing(QString::fromUtf8("Gold网吧"), font);
        EXPECT_EQ(faces, c.standIn == chinese ? chinese : std::string(c.standIn) + ", " + chinese);
    }
}
