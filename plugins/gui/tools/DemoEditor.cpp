/*
 * Draws one frame of a made-up effect editor from strips of pictures and from text, as a function
 * of a tick number alone. The constructor makes a bitmap for each name in a fixed list, and
 * drawing looks them up by name. Every moving value comes from one sine function with an index per
 * control; images and texts use the same indexes, so a knob and the number below it agree. Images
 * go first, since the background covers the whole panel.
 */
#include "DemoEditor.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "gui/platform/OCairoBitmapImp.h"

namespace qb::test {

namespace {

const char* const kNames[] = { "DEMO_BACK.png", "DEMO_KNOB_L.png", "DEMO_KNOB_S.png", "DEMO_SWITCH.png",
    "DEMO_CAP.png", "DEMO_TRACK.png", "DEMO_SLIDER.png", "DEMO_BYPASS.png", "DEMO_SOLO.png", "DEMO_LED.png",
    "DEMO_METER.png", "DEMO_HMETER.png", "DEMO_DIGITS.png", "DEMO_MAGENTA_KNOB.png" };

// A value in 0..1 that moves with the tick, different per control.
double wave(int tick, int index)
{
    // The factor on index shifts the phase, so controls do not move in step; at tick 0 index 0
    // stands at 0.5.
    return 0.5 + 0.5 * std::sin(tick * 0.11 + index * 1.7);
}

int frameOf(double v, int frames)
{
    // Rounds to the nearest frame and stays within 0 to frames - 1 for values in 0..1: 0.5 of 64
    // frames gives 31.5 + 0.5, frame 32.
    return static_cast<int>(v * (frames - 1) + 0.5);
}

void drawFrame(OCanvas& c, OBitmap* b, int x, int y, int w, int h, int frame)
{
    // Frames are stacked vertically, so h must be the strip's exact frame height: frame 3 of a 56
    // high strip starts at row 168.
    c.drawBitmap(b, { x, y, x + w, y + h }, { 0, frame * h });
}

const char* const kKnobLabels[] = { "THRESH", "RATIO", "ATTACK", "RELEASE", "GAIN", "MIX" };

} // namespace

DemoEditor::DemoEditor()
{
    for (const char* name : kNames)
        bitmaps_.push_back(std::make_unique<OBitmap>(new OCairoBitmapImp(&demoResources(), name)));
}

OBitmap* DemoEditor::bitmap(const char* name)
{
    for (auto& b : bitmaps_)
        if (std::strcmp(b->getName(), name) == 0)
            return b.get();
    return nullptr;
}

void DemoEditor::drawImages(OCanvas& c, int tick)
{
    c.drawBitmap(bitmap("DEMO_BACK.png"), { 0, 0, kWidth, kHeight }, {});
    OBitmap* big = bitmap("DEMO_KNOB_L.png");
    for (int i = 0; i < 6; ++i)
        drawFrame(c, big, 30 + i * 80, 70, 56, 56, frameOf(wave(tick, i), 64));
    OBitmap* small = bitmap("DEMO_KNOB_S.png");
    for (int i = 0; i < 6; ++i)
        drawFrame(c, small, 40 + i * 80, 190, 36, 36, frameOf(wave(tick, i + 6), 31));
    // Moves on by one position every 20 ticks: tick 45 gives 2. Ticks are expected from zero up,
    // as a negative one would give a negative frame.
    drawFrame(c, bitmap("DEMO_SWITCH.png"), 38, 290, 40, 40, (tick / 20) % 5);
    // Two faders: a track with a cap placed by its value.
    for (int i = 0; i < 2; ++i) {
        const int x = 540 + i * 60;
        c.drawBitmap(bitmap("DEMO_TRACK.png"), { x, 70, x + 40, 270 }, {});
        // The cap is placed by its middle, 23 below its top. Value 1 puts the top at 55 and the
        // middle at 78; value 0 gives 239 and 262. Both middles lie 8 inside the track, which
        // spans 70 to 270.
        const int y = 70 + 8 + static_cast<int>((1 - wave(tick, 12 + i)) * 184) - 23;
        c.drawBitmap(bitmap("DEMO_CAP.png"), { x + 5, y, x + 35, y + 46 }, {});
    }
    drawFrame(c, bitmap("DEMO_SLIDER.png"), 655, 90, 34, 150, frameOf(wave(tick, 14), 32));
    OBitmap* meter = bitmap("DEMO_METER.png");
    for (int i = 0; i < 2; ++i)
        drawFrame(c, meter, 490 + i * 18, 70, 14, 200, frameOf(wave(tick * 3, 15 + i), 40));
    drawFrame(c, bitmap("DEMO_HMETER.png"), 130, 300, 200, 12, frameOf(wave(tick * 3, 17), 40));
    drawFrame(c, bitmap("DEMO_HMETER.png"), 130, 318, 200, 12, frameOf(wave(tick * 3, 18), 40));
    drawFrame(c, bitmap("DEMO_BYPASS.png"), 380, 296, 72, 28, (tick / 15) % 4);
    drawFrame(c, bitmap("DEMO_SOLO.png"), 460, 296, 48, 28, (tick / 25) % 2);
    for (int i = 0; i < 4; ++i)
        drawFrame(c, bitmap("DEMO_LED.png"), 530 + i * 20, 304, 12, 12, (tick / (10 + i)) % 2);
    // A numeric readout in the glyph font: "-12.5dB".
    OBitmap* digits = bitmap("DEMO_DIGITS.png");
    // The order must match the glyph strip, because a character's position here is its frame: "."
    // is 10, "-" is 11 and "d" is 12.
    const char* chars = "0123456789.-dBk";
    char text[16];
    std::snprintf(text, sizeof text, "%.1fdB", -24.0 + 24.0 * wave(tick, 19));
    int x = 560;
    // The step of 12 is taken even for a character without a glyph, which leaves a gap instead of
    // shifting the rest.
    for (const char* p = text; *p; ++p, x += 12) {
        const char* at = std::strchr(chars, *p);
        if (at)
            drawFrame(c, digits, x, 360, 12, 18, static_cast<int>(at - chars));
    }
}

void DemoEditor::drawTexts(OCanvas& c, int tick)
{
    c.setColor({ 200, 205, 212 }, 255);
    c.setStockFont(kOStockFontSmall, kOFontBold);
    char value[32];
    for (int i = 0; i < 6; ++i) {
        // The box from x - 10 to x + 66 is centred 28 right of x, under the middle of both the 56
        // wide knob and the 36 wide one.
        const int x = 30 + i * 80;
        c.drawText(kKnobLabels[i], { x - 10, 128, x + 66, 142 }, kOAlignCentre | kOAlignTop);
        std::snprintf(value, sizeof value, "%.1f", 100.0 * wave(tick, i));
        c.setStockFont(kOStockFontTiny, kOFontPlain);
        c.drawText(value, { x - 10, 144, x + 66, 158 }, kOAlignCentre | kOAlignTop);
        std::snprintf(value, sizeof value, "%d ms", static_cast<int>(300 * wave(tick, i + 6)));
        c.drawText(value, { x - 10, 228, x + 66, 242 }, kOAlignCentre | kOAlignTop);
        // The font stays set on the canvas, so bold is restored for the next label and for the
        // texts after the loop.
        c.setStockFont(kOStockFontSmall, kOFontBold);
    }
    c.drawText("MODE", { 20, 332, 96, 346 }, kOAlignCentre | kOAlignTop);
    c.drawText("IN", { 484, 272, 506, 286 }, kOAlignCentre | kOAlignTop);
    c.drawText("OUT", { 503, 272, 529, 286 }, kOAlignCentre | kOAlignTop);
    c.drawText("L", { 116, 300, 128, 312 }, kOAlignRight | kOAlignMiddle);
    c.drawText("R", { 116, 318, 128, 330 }, kOAlignRight | kOAlignMiddle);
    // Indexes 12 and 13 are those of the two faders, mapped to -40..+6 dB; a fader in the middle
    // reads -17.0 dB.
    std::snprintf(value, sizeof value, "%.1f dB", -40.0 + 46.0 * wave(tick, 12));
    c.drawText(value, { 530, 274, 590, 290 }, kOAlignCentre | kOAlignTop);
    std::snprintf(value, sizeof value, "%.1f dB", -40.0 + 46.0 * wave(tick, 13));
    c.drawText(value, { 590, 274, 650, 290 }, kOAlignCentre | kOAlignTop);
    c.setStockFont(kOStockFontNormal, kOFontPlain);
    c.setColor({ 150, 156, 166 }, 255);
    c.drawText("Preset: Vocal Smooth", { 20, 380, 400, 400 }, kOAlignLeft | kOAlignMiddle);
}

void DemoEditor::draw(OCanvas& canvas, int tick)
{
    drawImages(canvas, tick);
    drawTexts(canvas, tick);
}

} // namespace qb::test
