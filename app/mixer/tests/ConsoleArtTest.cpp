// The console's background under its controls: every fader's scale mark sits on the row where
// that fader's cap has its middle line when the level is the mark's dB, and every meter's
// unlit LEDs lie on exactly the rows its lit image lights.
#include "app/console/FaderController.h"
#include "app/mixer/ChStrip.h"
#include "app/mixer/ChUnit.h"
#include "app/mixer/DawMasterArea.h"
#include "app/mixer/DawUnit.h"
#include "app/mixer/MasterUnit.h"
#include "app/mixer/MeterController.h"
#include "app/mixer/MixerArea.h"
#include "app/mixer/testsupport/OfflineConsole.h"
#include "memapi/model/ParamAddress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>

#include <string>
#include <vector>

namespace qb::app {
namespace {

namespace mem = qb::mem;

// HSL lightness from 0 to 255, so marks and LEDs of different colours can be compared with their
// dark surroundings by one number.
int lightness(const QImage& image, QPoint p)
{
    return QColor(image.pixel(p)).lightness();
}

class ConsoleArtTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(console.hasServer());
        ASSERT_FALSE(back.isNull());
        // Equal sizes let a point mapped into the inner widget be used directly as a pixel
        // position in the background image.
        ASSERT_EQ(back.size(), console.inner().size());
    }

    // The four input strips in channel order, two from each unit.
    std::vector<ChStrip*> inputs()
    {
        MixerArea& mixer = console.mixer();
        return { mixer.unit(0)->firstStrip(), mixer.unit(0)->secondStrip(), mixer.unit(1)->firstStrip(),
            mixer.unit(1)->secondStrip() };
    }

    // Six faders: four inputs, the DAW and the master. setLevels must write a level for each one
    // listed here, or its wait would never see them all agree.
    std::vector<FaderController*> faders()
    {
        std::vector<FaderController*> all;
        for (ChStrip* strip : inputs())
            all.push_back(strip->fader());
        all.push_back(console.dawMaster().dawUnit()->fader());
        all.push_back(console.dawMaster().masterUnit()->fader());
        return all;
    }

    // Every level the faders show, in the device's image, and the controls updated.
    void setLevels(int value)
    {
        IQBMemAPI* api = console.api();
        // Channels 0 to 3 are the strips that inputs() returns.
        for (std::uint16_t c = 0; c < 4; ++c)
            api->setValue(mem::ChSendMixBus1Level, c, value, 0, 0, true);
        api->setValue(mem::DawSendMixBus1Level, 0, value, 0, 0, true);
        api->setValue(mem::MasterMixBus1Level, 0, value, 0, 0, true);
        // The faders take the new level through the event loop, so up to 100 passes are allowed,
        // ending as soon as all six agree.
        for (int i = 0; i < 100; ++i) {
            QApplication::processEvents();
            bool all = true;
            for (FaderController* f : faders())
                all = all && f->value() == value;
            if (all)
                return;
        }
        FAIL() << "the faders did not take the level " << value;
    }

    qb::test::OfflineConsole console;
    const QImage back { QStringLiteral(":/images/qb_318_back.png") };
};

TEST_F(ConsoleArtTest, FaderMarksSitUnderTheCapAtTheirDb)
{
    for (const char* db :
        { "6.00", "3.00", "0.00", "-5.00", "-10.00", "-20.00", "-30.00", "-40.00", "-60.00", "-INF" }) {
        SCOPED_TRACE(db);
        const std::u16string text = QString::fromLatin1(db).toStdU16String();
        int32_t value = -1;
        // The server turns the text into its raw value, using the first input's level parameter.
        // That one raw value is then given to the DAW and master too, so the test relies on all of
        // them sharing a scale.
        ASSERT_EQ(console.api()->getValueFromText(mem::ChSendMixBus1Level, 0, text.c_str(), &value), 0);
        setLevels(value);
        for (FaderController* fader : faders()) {
            // The cap's middle line, in the background's coordinates.
            const QRect cap = fader->knobRect();
            // The column lies 2 pixels inside the cap's left edge. A cap with top 100 and height
            // 31 has its middle on row 115.
            const QPoint middle
                = fader->mapTo(&console.inner(), QPoint(cap.left() + 2, cap.top() + cap.height() / 2));
            SCOPED_TRACE(middle.x());
            EXPECT_GT(lightness(back, middle), 110) << "no mark at y " << middle.y();
            // The rows directly above and below must be dark, so the mark is one row high and a
            // cap that is off by a single pixel fails. In the example these are rows 114 and 116.
            EXPECT_LT(lightness(back, middle - QPoint(0, 1)), 90) << "the mark is not one row";
            EXPECT_LT(lightness(back, middle + QPoint(0, 1)), 90) << "the mark is not one row";
        }
    }
}

TEST_F(ConsoleArtTest, UnlitLedsLieUnderTheLitOnes)
{
    const QImage lit(QStringLiteral(":/images/qb_318_meter_led_on.png"));
    ASSERT_FALSE(lit.isNull());
    // A pixel near the bottom of the lit picture serves as the colour of the glass between LEDs.
    // Any other colour in the middle column is then taken for an LED.
    const QRgb glass = lit.pixel(lit.width() / 2, lit.height() - 2);
    std::vector<MeterController*> meters;
    for (ChStrip* strip : inputs())
        meters.push_back(strip->meter());
    meters.push_back(console.dawMaster().dawUnit()->leftMeter());
    meters.push_back(console.dawMaster().dawUnit()->rightMeter());
    for (MeterController* m : console.dawMaster().masterUnit()->findChildren<MeterController*>())
        meters.push_back(m);
    // Four input meters and two DAW meters leave exactly two for the master. The count matters
    // because the master's are found by type and a missing one would otherwise go unnoticed.
    ASSERT_EQ(meters.size(), 8u);
    for (MeterController* meter : meters) {
        // With equal sizes, row y of the lit image and row y of the meter are the same place, so
        // origin + p finds the matching background pixel.
        ASSERT_EQ(meter->size(), lit.size());
        const QPoint origin = meter->mapTo(&console.inner(), QPoint(0, 0));
        SCOPED_TRACE(origin.x());
        for (int y = 0; y < lit.height(); ++y) {
            // Where the lit image has an LED the background has one, dimmer; between the LEDs
            // both show the same dark glass.
            const QPoint p(lit.width() / 2, y);
            const bool led = lit.pixel(p) != glass;
            const QRgb under = back.pixel(origin + p);
            if (led) {
                EXPECT_NE(under, glass) << "no unlit LED on row " << y;
                // An unlit LED must differ from the glass and still be darker than the lit one, or
                // switching it on would not show.
                EXPECT_LT(QColor(under).lightness(), QColor(lit.pixel(p)).lightness()) << "row " << y;
            } else {
                EXPECT_EQ(under, glass) << "row " << y;
            }
        }
    }
}

} // namespace
} // namespace qb::app
