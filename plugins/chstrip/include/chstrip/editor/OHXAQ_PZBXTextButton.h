#pragma once
// The name field above the Morph knob: a click button drawn as its background bitmap with the
// name of the morph data set the device holds, centred, or from its first character when it is
// wider than the field. A click opens the morph-data browser. [main-thread]

#include <cstdint>

#include "gui/platform/OColor.h"
#include "gui/widgets/OButton.h"

class OParameterStorageBase;

namespace qb::chstrip {

class OChannel_StripStorage;

class OHXAQ_PZBXTextButton : public OBitmapClickButton {
public:
    OHXAQ_PZBXTextButton(OGuiEditor* editor, const ORect& rect, int32_t tag);

    // Active and inactive alike: the background, then the name.
    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override;

    // Relative to the control's top-left.
    virtual void setTextRect(const ORect& rect);
    virtual void setFontSize(int32_t size) { fontSize_ = size; }
    virtual void setTextColor(uint8_t red, uint8_t green, uint8_t blue) { textColor_ = { red, green, blue }; }
    // The name's source; a storage that is no channel strip's leaves none.
    virtual void setStorage(OParameterStorageBase* storage);
    OChannel_StripStorage* getStorage() const { return storage_; }

private:
    void drawName(OCanvas& canvas);

    ORect textRect_;
    int32_t fontSize_ = 0;
    OColor textColor_ = kOBlack;
    OChannel_StripStorage* storage_ = nullptr;
};

// A new button with click mode 1, repeat interval 200, its background bitmap and the four
// settings.
OHXAQ_PZBXTextButton* createPZBXTextButton(OGuiEditor* editor, const ORect& rect, int32_t tag,
    OBitmap* bitmap, const ORect& textRect, int32_t fontSize, const OColor& color,
    OChannel_StripStorage* storage);

} // namespace qb::chstrip
