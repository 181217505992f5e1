// qb318-drawsheet: draws a sheet of samples for a person to look at: an editor-like frame
// made of the generated demo art, every demo strip frame by frame, and the canvas's drawing
// primitives (shapes, lines, clips, text alignment, keyed, blended and scaled images), then
// saves it as a PNG.
//
//   qb318-drawsheet OUT.png

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "DemoEditor.h"
#include "gui/platform/OCairoCanvasImp.h"
#include "osal/FileSizeLimit.h"
#include "version/Version.h"

namespace {

using qb::test::DemoEditor;

constexpr int kSheetW = 1000;
// The last caption ends at 1366: main starts the primitives at 912, and their lowest text lies 454
// below that. A new section needs more height here.
constexpr int kSheetH = 1420;

void heading(OCanvas& c, const char* text, int x, int y)
{
    // Colour and font persist on the canvas, so each text helper sets both and leaves them
    // changed; code that draws afterwards must choose its own.
    c.setColor({ 235, 237, 240 }, 255);
    c.setStockFont(kOStockFontLarge, kOFontBold);
    c.drawText(text, { x, y, x + 600, y + 20 }, kOAlignLeft | kOAlignMiddle);
}

void caption(OCanvas& c, const char* text, int x, int y, int w = 240)
{
    c.setColor({ 170, 175, 184 }, 255);
    c.setStockFont(kOStockFontTiny, kOFontPlain);
    c.drawText(text, { x, y, x + w, y + 12 }, kOAlignLeft | kOAlignTop);
}

// Frames of a vertical strip side by side: `shown` of them, evenly spread.
int strip(OCanvas& c, OBitmap* b, int x, int y, int frameH, int shown, const char* label)
{
    // The bitmap is used at once, so it has to be one that the demo set holds.
    const int w = static_cast<int>(b->getWidth());
    // The frame count follows from the strip's height, so frameH must be the true height of one
    // frame.
    const int frames = static_cast<int>(b->getHeight()) / frameH;
    caption(c, label, x, y - 14, 400);
    for (int i = 0; i < shown; ++i) {
        // Spreads the picks so that the first and last frames are always among them: 9 of 64 gives
        // 0, 7, 15, 23, 31, 39, 47, 55 and 63. When as many are shown as exist, each appears once.
        // A single frame is handled apart because the divisor would be zero.
        const int f = shown > 1 ? i * (frames - 1) / (shown - 1) : 0;
        c.drawBitmap(b, { x + i * (w + 6), y, x + i * (w + 6) + w, y + frameH }, { 0, f * frameH });
    }
    return x + shown * (w + 6);
}

// A small canvas shown with every pixel as a square of `zoom`, to judge pixel exactness.
void magnified(OCanvas& sheet, OCairoOffscreenCanvasImp& small, int x, int y, int zoom)
{
    // The pixels are read directly from the image below, so pending drawing has to reach it first.
    small.getPainter().flush();
    const qb::draw::Image& img = small.image();
    for (int py = 0; py < img.height(); ++py) {
        for (int px = 0; px < img.width(); ++px) {
            const qb::draw::Color col = img.color(px, py);
            // Transparent pixels show as a checker board.
            const bool light = ((px + py) & 1) == 0;
            const uint8_t bg = light ? 70 : 58;
            const auto mix
                = [&](uint8_t v) { return static_cast<uint8_t>((v * col.a + bg * (255 - col.a)) / 255); };
            sheet.setColor({ mix(col.r), mix(col.g), mix(col.b) }, 255);
            // Each square is one pixel short of zoom on the right and at the bottom, so the sheet
            // shows through as a thin grid between the squares.
            sheet.fillRect(
                { x + px * zoom, y + py * zoom, x + px * zoom + zoom - 1, y + py * zoom + zoom - 1 });
        }
    }
}

void primitives(OCanvas& sheet, DemoEditor& demo, int top)
{
    heading(sheet, "Drawing primitives", 20, top);
    // Shapes on the pixel grid, magnified 8 times.
    OCairoOffscreenCanvasImp smallImp(30, 22);
    OOnscreenCanvas small(&smallImp);
    small.setColor({ 60, 140, 255 }, 255);
    small.fillRect({ 2, 2, 12, 10 });
    small.setColor({ 255, 90, 60 }, 255);
    // The right and bottom edges lie outside the shape, so the outline covers columns 2 to 11 and
    // rows 12 to 19, as the caption says.
    small.drawRect({ 2, 12, 12, 20 });
    small.setColor({ 255, 220, 60 }, 255);
    small.setLineStyle(kOLineDashed);
    small.moveTo(14, 3);
    small.lineTo(28, 3);
    // The line style persists, so without this the slanted lines would be dashed too.
    small.setLineStyle(kOLineSolid);
    small.setColor({ 120, 255, 140 }, 255);
    small.moveTo(14, 6);
    small.lineTo(28, 19);
    small.setColor({ 255, 255, 255 }, 128);
    small.moveTo(14, 20);
    small.lineTo(28, 9);
    caption(
        sheet, "fill, outline inside (2,12)-(11,19), dashed, line, alpha 128 line (x8)", 20, top + 28, 480);
    magnified(sheet, smallImp, 20, top + 44, 8);

    // Polygons and an elliptic clip at 1:1.
    const int px = 290, py = top + 44;
    OPoint star[10];
    for (int i = 0; i < 10; ++i) {
        // Ten corners, 36 degrees apart, alternate between radius 50 and 22 to make five points.
        // Sine for x and cosine for y put the first corner straight up.
        const double a = i * 3.14159265 / 5, r = (i % 2) ? 22 : 50;
        star[i]
            = { px + 60 + static_cast<int>(r * std::sin(a)), py + 60 - static_cast<int>(r * std::cos(a)) };
    }
    sheet.setColor({ 90, 200, 255 }, 255);
    sheet.fillPolygon(star, 10);
    sheet.setColor({ 255, 255, 255 }, 255);
    sheet.drawPolygon(star, 10);
    // Ten stripes of 10 pixels span the 100 wide ellipse exactly; they run from 10 above it to 10
    // below, so the clip alone shapes the result.
    sheet.setClipEllipse({ px + 140, py + 10, px + 240, py + 110 });
    for (int i = 0; i < 10; ++i) {
        sheet.setColor(i % 2 ? OColor { 240, 140, 40 } : OColor { 40, 44, 52 }, 255);
        sheet.fillRect({ px + 140 + i * 10, py, px + 150 + i * 10, py + 120 });
    }
    // The clip would otherwise go on cutting everything drawn later on the sheet.
    sheet.resetClip();
    caption(sheet, "polygon filled and outlined; ellipse clip", px, py - 16, 260);

    // Alpha over stripes.
    const int ax = 560;
    for (int i = 0; i < 8; ++i) {
        sheet.setColor(i % 2 ? kOWhite : kOBlack, 255);
        sheet.fillRect({ ax + i * 20, py, ax + i * 20 + 20, py + 100 });
    }
    for (int i = 0; i < 4; ++i) {
        // Gives 63, 127, 191 and 255. Without the - 1 the last would be 256, which wraps to 0 in
        // eight bits and makes the line vanish.
        sheet.setColor({ 255, 60, 40 }, static_cast<uint8_t>(64 * (i + 1) - 1));
        sheet.setLineWidth(6);
        sheet.moveTo(ax, py + 14 + i * 24);
        sheet.lineTo(ax + 159, py + 14 + i * 24);
    }
    // Back to one pixel, or the outlines of the text boxes below would be drawn with the width of
    // 6.
    sheet.setLineWidth(1);
    caption(sheet, "lines at alpha 63, 127, 191, 255", ax, py - 16);

    // Text alignment: the nine combinations in outlined boxes.
    const int ty = top + 250;
    caption(sheet, "text \"Arial\" 12 (Liberation Sans): left/centre/right x top/middle/bottom", 20, ty - 16,
        500);
    const OTextAlign h[3] = { kOAlignLeft, kOAlignCentre, kOAlignRight };
    const OTextAlign v[3] = { kOAlignTop, kOAlignMiddle, kOAlignBottom };
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const ORect box { 20 + col * 130, ty + row * 40, 140 + col * 130, ty + row * 40 + 34 };
            sheet.setColor({ 90, 96, 106 }, 255);
            sheet.drawRect(box);
            sheet.setColor({ 240, 240, 240 }, 255);
            sheet.setStockFont(kOStockFontNormal, kOFontPlain);
            // One horizontal and one vertical flag are combined, so columns vary the first and
            // rows the second.
            sheet.drawText("Gain 12 dB", box, h[col] | v[row]);
        }
    }

    // Keyed, blended and scaled images.
    OBitmap* knob = demo.bitmap("DEMO_KNOB_L.png");
    OBitmap* magentaKnob = demo.bitmap("DEMO_MAGENTA_KNOB.png");
    const int ix = 430, iy = ty;
    if (magentaKnob) {
        // Keying is a setting of the bitmap and not of the call, so the same frame is drawn first
        // with it off and then again with the key colour set.
        magentaKnob->setTransparent(false);
        sheet.drawBitmap(magentaKnob, { ix, iy, ix + 48, iy + 48 }, { 0, 48 * 10 });
        magentaKnob->setTransparentColor(kOMagenta);
        sheet.drawBitmap(magentaKnob, { ix + 56, iy, ix + 104, iy + 48 }, { 0, 48 * 10 });
        caption(sheet, "key off / key on (magenta)", ix, iy + 52);
    }
    for (int i = 0; i < 3; ++i)
        sheet.drawBitmapBlended(knob, { ix + 120 + i * 60, iy, ix + 176 + i * 60, iy + 56 }, { 0, 56 * 40 },
            static_cast<uint8_t>(64 * (i + 1)));
    caption(sheet, "blended 64, 128, 192", ix + 120, iy + 58);
    // Both calls take frame 20, rows 1120 to 1175 of the strip, once at 112 pixels and once at 28.
    // Frames 19 and 21 touch it in the strip, so scaling that reads beyond the source rectangle
    // would show at the edges.
    sheet.drawBitmapRect(knob, { ix, iy + 76, ix + 112, iy + 188 }, { 0, 56 * 20, 56, 56 * 21 });
    sheet.drawBitmapRect(knob, { ix + 120, iy + 104, ix + 148, iy + 132 }, { 0, 56 * 20, 56, 56 * 21 });
    caption(sheet, "frame 20 scaled x2 and x0.5 (no neighbour frames bleed in)", ix, iy + 192, 400);
}

} // namespace

int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
    qb::osal::failWritesPastSizeLimit();
    // Help was asked for, so it goes to standard output with status 0; a wrong call below prints
    // the usage to standard error with status 1.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("usage: qb318-drawsheet OUT.png\n"
                    "Saves a sheet of the generated demo art and the drawing primitives.\n");
        return 0;
    }
    // An option it does not know is no file name.
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: qb318-drawsheet OUT.png\n");
        return 1;
    }
    // Declared before the canvas that holds a pointer to it, so it is destroyed after that canvas.
    OCairoOffscreenCanvasImp imp(kSheetW, kSheetH);
    OOnscreenCanvas sheet(&imp);
    // An opaque ground over the whole sheet keeps unpainted areas from ending up transparent in
    // the PNG.
    sheet.setColor({ 24, 26, 30 }, 255);
    sheet.fillRect({ 0, 0, kSheetW, kSheetH });

    DemoEditor demo;
    heading(sheet, "Editor frame from generated art (700 x 420)", 20, 10);
    {
        // Composed offscreen and copied, as an editor paints.
        OOffscreenCanvas editor(&sheet, { 20, 40, 20 + DemoEditor::kWidth, 40 + DemoEditor::kHeight });
        // The demo lays its frame out from 0,0, while this canvas is created for a rectangle at
        // 20,40; the copy below brings the frame to that place.
        editor.setOffset({ 0, 0 });
        // A fixed tick gives the same picture on each run. At 37 the switch is at position 1, the
        // bypass button is lit and three of the four lamps show frame 1.
        demo.draw(editor, 37);
        sheet.drawCanvas(&editor, { 20, 40, 20 + DemoEditor::kWidth, 40 + DemoEditor::kHeight }, {});
    }

    int y = 490;
    heading(sheet, "Generated strips (frames spread over each strip)", 20, y);
    y += 44;
    strip(sheet, demo.bitmap("DEMO_KNOB_L.png"), 20, y, 56, 9, "DEMO_KNOB_L: 56x56, 64 frames");
    strip(sheet, demo.bitmap("DEMO_SWITCH.png"), 580, y, 40, 5, "DEMO_SWITCH: 40x40, 5 positions");
    y += 84;
    strip(sheet, demo.bitmap("DEMO_KNOB_S.png"), 20, y, 36, 9, "DEMO_KNOB_S: 36x36, 31 frames");
    strip(sheet, demo.bitmap("DEMO_BYPASS.png"), 400, y, 28, 4,
        "DEMO_BYPASS: unlit, pressed, lit, lit pressed");
    strip(sheet, demo.bitmap("DEMO_SOLO.png"), 740, y, 28, 2, "DEMO_SOLO: unlit, lit");
    strip(sheet, demo.bitmap("DEMO_LED.png"), 880, y, 12, 2, "DEMO_LED");
    y += 64;
    strip(sheet, demo.bitmap("DEMO_SLIDER.png"), 20, y, 150, 6, "DEMO_SLIDER: 34x150, 32 frames");
    sheet.drawBitmap(demo.bitmap("DEMO_TRACK.png"), { 280, y, 320, y + 200 }, {});
    sheet.drawBitmap(demo.bitmap("DEMO_CAP.png"), { 330, y, 360, y + 46 }, {});
    caption(sheet, "DEMO_TRACK, DEMO_CAP", 280, y - 14);
    strip(sheet, demo.bitmap("DEMO_METER.png"), 400, y, 200, 10, "DEMO_METER: 14x200, 40 frames");
    OBitmap* h = demo.bitmap("DEMO_HMETER.png");
    caption(sheet, "DEMO_HMETER: 200x12, 40 frames", 620, y - 14);
    // These strips are 200 wide, so the samples are stacked instead of set side by side: frames 0,
    // 7, 15, 23, 31 and 39.
    for (int i = 0; i < 6; ++i)
        sheet.drawBitmap(h, { 620, y + i * 18, 820, y + i * 18 + 12 }, { 0, (i * 39 / 5) * 12 });
    strip(sheet, demo.bitmap("DEMO_DIGITS.png"), 620, y + 130, 18, 15,
        "DEMO_DIGITS: glyph strip 0-9 . - d B k");
    y += 230;
    primitives(sheet, demo, y);

    std::string error;
    // As with the magnified canvas, drawing must be finished before the image is read for saving.
    imp.getPainter().flush();
    if (!imp.image().writePng(argv[1], &error)) {
        std::fprintf(stderr, "qb318-drawsheet: %s\n", error.c_str());
        return 1;
    }
    // The path is printed only after a successful save; a failure has already returned 1 with the
    // reason on standard error.
    std::printf("%s\n", argv[1]);
    return 0;
}
