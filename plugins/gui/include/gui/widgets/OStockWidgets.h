#pragma once
// One-call creation of pictures and the about display: each makes the widget with (editor,
// rect, tag), applies the settings in order and returns it; the caller owns it (normally it
// hands it to the editor at once). [main-thread]

#include <cstdint>

#include "gui/platform/OColor.h"
#include "gui/platform/ORect.h"

class HXAQ_AboutPicture;
class OAnimPicture;
class OBitmap;
class OBitmapPicture;
class OGuiEditor;

// Background: the bitmap from offset.
OBitmapPicture* createBitmapPicture(
    OGuiEditor* editor, const ORect& rect, int32_t tag, OBitmap* bitmap, const OPoint& offset);
// Frames: the strip of frameCount frames of frameHeight pixels from offset.
OAnimPicture* createAnimPicture(OGuiEditor* editor, const ORect& rect, int32_t tag, OBitmap* bitmap,
    int32_t frameCount, int32_t frameHeight, const OPoint& offset);
// Background, then both lines with their rectangles (relative to the picture), font size and
// colour.
HXAQ_AboutPicture* createAboutPicture(OGuiEditor* editor, const ORect& rect, int32_t tag, OBitmap* bitmap,
    const OPoint& offset, const char* line1, const ORect& line1Rect, const char* line2,
    const ORect& line2Rect, int32_t fontSize, const OColor& textColor);
