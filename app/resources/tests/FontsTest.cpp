// The console's font families resolve to installed faces with the weight and width their
// names promise.
#include "app/resources/AppResources.h"

#include <gtest/gtest.h>

#include <QFontInfo>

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
