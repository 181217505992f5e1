// The console's font families resolve to installed faces with the weight and width their
// names promise.
#include "app/resources/AppResources.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>

#include <vector>

namespace qb::app::resources {
namespace {

TEST(FontsTest, EveryConsoleFamilyResolvesToAnInstalledFace)
{
    installFontSubstitutions();
    const QStringList families = applicationFontFamilies();
    ASSERT_EQ(families.size(), 5);
    for (const QString& family : families) {
        QFont font(family, 8);
        styleFont(font);
        const QFontInfo info(font);
        EXPECT_EQ(info.family(), QStringLiteral("DejaVu Sans")) << family.toStdString();
        EXPECT_EQ(info.bold(), family.endsWith(QStringLiteral("Bold"))) << family.toStdString();
        EXPECT_EQ(font.stretch() > QFont::Unstretched, family.endsWith(QStringLiteral("Expanded")));
    }
}

// The console's texts in the boxes it gives them, with the fonts as the console makes them
// (points at 96 dots per inch, no antialiasing): nothing may be cut to "...".
struct FitCase {
    const char* family;
    int points;
    int boxWidth;
    std::vector<const char*> texts;
};

TEST(FontsTest, ConsoleTextsFitTheirBoxes)
{
    installFontSubstitutions();
    const FitCase cases[] = {
        // Insert-point and reverb-type selectors (43 wide), the effect-type menu (44).
        { "Orvane EBM8 Regular", 8, 43, { "INS.FX", "MON.FX", "HALL", "ROOM", "PLATE" } },
        { "Orvane EBM8 Regular", 8, 44, { "Ch.Strip", "Clean", "Crunch", "Lead", "Drive" } },
        // Channel names under the 48-wide strips; read-outs of the narrowest fields (32 wide).
        { "Orvane EBM8 Regular", 8, 48, { "ANLG 1", "ANLG 4", "DAW", "-INF", "+6.00" } },
        { "Orvane EBM8 Regular", 8, 32, { "-74.00", "R16", "L16" } },
        // The output tab's caption.
        { "Orvane EBM8 Expanded", 8, 49, { "MIX 1" } },
    };
    for (const FitCase& c : cases) {
        QFont font(QString::fromLatin1(c.family), c.points);
        font.setStyleHint(QFont::AnyStyle, QFont::NoAntialias);
        styleFont(font);
        const QFontMetrics metrics(font);
        for (const char* text : c.texts)
            EXPECT_LE(metrics.horizontalAdvance(QString::fromLatin1(text)), c.boxWidth)
                << c.family << ": " << text;
    }
}

TEST(FontsTest, OtherFamiliesAreLeftAlone)
{
    QFont font(QStringLiteral("Liberation Sans"), 9);
    font.setWeight(QFont::Light);
    styleFont(font);
    EXPECT_EQ(font.weight(), QFont::Light);
    EXPECT_EQ(font.stretch(), 0);
}

} // namespace
} // namespace qb::app::resources
