// Every image the application names is compiled in under ":/images/", drawn at the size its
// control needs, with a height that splits evenly into the control's frames; and every
// ":/images/" path in the application's sources is one of them.
#include "app/resources/AppResources.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QSize>

#include <map>

namespace qb::app::resources {
namespace {

// What the application expects of each image: the frames its control cuts it into, and the
// cell size where the control's layout fixes it (0: the image's own size decides).
struct AppImage {
    const char* name;
    int frames;
    int cellWidth = 0;
    int cellHeight = 0;
};

const AppImage kAppImages[] = {
    // Dials: 121 value frames drawn at the dial's size.
    { "qb_knob_wh.png", 121, 28, 28 },
    { "qb_knob_s_wh.png", 121, 25, 25 },
    // Fader knobs on a 16-wide fader.
    { "qb_fdr_silver.png", 1, 16 },
    { "qb_fdr_red.png", 1, 16 },
    // Buttons: three rows, four with a disabled frame.
    { "qb_btn_mute.png", 3 },
    { "qb_btn_solo.png", 3 },
    { "qb_btn_hpf.png", 3 },
    { "qb_btn_phase.png", 3 },
    { "qb_btn_link.png", 3 },
    { "qb_btn_on.png", 3 },
    { "qb_btn_e.png", 4 },
    { "qb_btn_send.png", 3 },
    { "qb_output_tab.png", 4 },
    { "qb_btn_close.png", 4 },
    { "qb_btn_minimum.png", 4 },
    { "qb_btn_file.png", 4 },
    { "qb_btn_store.png", 4 },
    { "qb_btn_question.png", 4 },
    { "qb_btn_top_mix.png", 4 },
    { "qb_btn_setting.png", 4 },
    { "qb_btn_info.png", 4 },
    { "qb_btn_pulldown.png", 4 },
    { "qb_btn_ok.png", 4 },
    { "qb_btn_cancel.png", 4 },
    { "qb_btn_import.png", 4 },
    { "qb_btn_folder.png", 4 },
    { "qb_btn_controlpanel.png", 4 },
    { "qb_btn_square.png", 4 },
    { "qb_btn_check_update.png", 4 },
    // The meter's lit image: 29 segments of two rows and the over lamp need 62 rows at least.
    { "qb_318_meter_led_on.png", 1 },
    { "qb_icon_analog.png", 1 },
    { "qb_icon_line.png", 1 },
    { "qb_icon_adat.png", 1 },
    { "qb_icon_spdif.png", 1 },
    // Two pictures: disabled above, enabled below.
    { "qb_318_btn_hp.png", 2 },
    { "qb_back_48v.png", 1, 15, 21 },
    { "qb_led_48v_on.png", 1 },
    { "qb_318_back_effect.png", 1, 45, 42 },
    { "qb_318_back_gap.png", 1 },
    { "qb_318_back.png", 1 },
    { "qb_318_back_setting.png", 1, 481, 474 },
    { "qb_318_back_about.png", 1, 481, 474 },
    { "qb_back_store.png", 1, 247, 472 },
    { "qb_back_import.png", 1, 462, 433 },
    { "qb_back_pulldown.png", 1, 187, 355 },
    // List rows of 189 x 15: two bands in the scene list, three in the list boxes.
    { "iom_bak_textbox_pulldown.png", 2, 189, 15 },
    { "iom_bak_textbox_store.png", 3, 189, 15 },
    { "qb_back_textbox.png", 3, 189, 15 },
    // The preset list's 13-wide scroll bar: arrows in two bands, handle pieces whole.
    { "iom_nsw_scr_up_1.png", 2, 13 },
    { "iom_nsw_scr_dow_1.png", 2, 13 },
    { "iom_skb_up.png", 1, 13 },
    { "iom_skb_dow.png", 1, 13 },
    { "iom_skb_mid.png", 1, 13 },
    { "iom_skb_gap.png", 1, 13 },
    // Effect-window title band: the left end 5 wide, all 27 high.
    { "fx_toolbar_l.png", 1, 5, 27 },
    { "fx_toolbar_c.png", 1, 0, 27 },
    { "fx_toolbar_r.png", 1, 0, 27 },
    { "qb318_icon_128.png", 1, 128, 128 },
    { "lum_q_icon.png", 1 },
    { "ch_fx_icon0.png", 1 },
    { "ch_fx_icon1.png", 1 },
};

// The manifest's frame size per image name ("size=WxH").
std::map<QString, QSize> manifestSizes()
{
    QFile file(QStringLiteral(QB_APP_IMAGES_MANIFEST));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    std::map<QString, QSize> sizes;
    static const QRegularExpression entry(
        QStringLiteral(R"(^\s*[a-z-]+\s+(\S+\.png)\s.*\bsize=(\d+)x(\d+))"));
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = entry.match(line);
        if (m.hasMatch())
            sizes[m.captured(1)] = QSize(m.captured(2).toInt(), m.captured(3).toInt());
    }
    return sizes;
}

class ImagesTest : public testing::Test {
protected:
    void SetUp() override { initResources(); }
};

TEST_F(ImagesTest, EveryImageLoadsWithWholeFramesOfTheManifestSize)
{
    const std::map<QString, QSize> sizes = manifestSizes();
    for (const AppImage& spec : kAppImages) {
        const QString name = QString::fromLatin1(spec.name);
        SCOPED_TRACE(spec.name);
        const QImage image(QStringLiteral(":/images/") + name);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.height() % spec.frames, 0);
        ASSERT_EQ(sizes.count(name), 1u) << "not in the manifest";
        const QSize cell = sizes.at(name);
        EXPECT_EQ(image.width(), cell.width());
        EXPECT_EQ(image.height(), cell.height() * spec.frames);
        if (spec.cellWidth) {
            EXPECT_EQ(cell.width(), spec.cellWidth);
        }
        if (spec.cellHeight) {
            EXPECT_EQ(cell.height(), spec.cellHeight);
        }
    }
}

TEST_F(ImagesTest, TheManifestDrawsNoImageThatNobodyNames)
{
    QSet<QString> named;
    for (const AppImage& spec : kAppImages)
        named.insert(QString::fromLatin1(spec.name));
    for (const auto& [name, size] : manifestSizes())
        EXPECT_TRUE(named.contains(name)) << name.toStdString();
}

TEST_F(ImagesTest, EveryImagePathInTheSourcesIsCompiledIn)
{
    // Literal paths in the application's code; a "%1" or "%d" stands for a small index.
    static const QRegularExpression path(QStringLiteral(R"(:/images/[A-Za-z0-9_%]+\.png)"));
    QDirIterator it(QStringLiteral(QB_APP_SOURCE_DIR), { QStringLiteral("*.cpp"), QStringLiteral("*.h") },
        QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Tests and tools build names of their own.
        if (file.contains(QStringLiteral("/tests/")) || file.contains(QStringLiteral("/tools/")))
            continue;
        QFile source(file);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(source.readAll());
        for (auto m = path.globalMatch(text); m.hasNext();) {
            QString p = m.next().captured(0);
            if (p.contains(QLatin1Char('%')))
                p.replace(QRegularExpression(QStringLiteral("%[0-9d]")), QStringLiteral("0"));
            EXPECT_FALSE(QImage(p).isNull()) << p.toStdString() << " in " << file.toStdString();
        }
    }
}

TEST_F(ImagesTest, LitRowsDifferFromUnlitOnesAndDisabledRowsAreFaded)
{
    // A toggle strip: row 1 (on) glows in the lamp colour, row 3 (disabled) is fainter than
    // row 0 (off).
    const QImage strip(QStringLiteral(":/images/qb_btn_e.png"));
    const int h = strip.height() / 4;
    const auto brightness = [&](int row) {
        long sum = 0;
        for (int y = row * h; y < (row + 1) * h; ++y)
            for (int x = 0; x < strip.width(); ++x) {
                const QColor c = strip.pixelColor(x, y);
                sum += (c.red() + c.green() + c.blue()) * c.alpha() / 255;
            }
        return sum;
    };
    EXPECT_GT(brightness(1), brightness(0) * 3 / 2);
    EXPECT_LT(brightness(3), brightness(0));
}

} // namespace
} // namespace qb::app::resources
