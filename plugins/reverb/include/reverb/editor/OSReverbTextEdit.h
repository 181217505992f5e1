#pragma once
// A value field of the reverb editor's parameter box: the parameter's value text (with its
// unit) in the box's bitmap font, over a background cut from the open box; the font holds one
// glyph strip per reverb type. A double click opens the field for typing a value in the unit
// shown. [main-thread]

#include <cstdint>

#include "gui/widgets/OTextEdit.h"
#include "reverb/editor/OSReverbType.h"

class OBitmap;

namespace qb::reverb {

class OSReverbStorage;

class OSReverbTextEdit : public OFontTextEdit, public OSReverbType {
public:
    // Installs the parameter's analyzer.
    OSReverbTextEdit(OGuiEditor* editor, const ORect& rect, int32_t tag);

    // The font strip of every type (glyphs of kReverbFontCharacters) and the background:
    // the area at origin of a bitmap with one picture of typeHeight rows per type. Kept for
    // setType.
    void setArt(OBitmap* font, OBitmap* background, const OPoint& origin, int32_t typeHeight);
    void setType(int32_t type) override;
    // Keeps the storage as the reverb's for the texts.
    void setValueSource(OParameterStorageBase* storage) override;
    // The storage's text with its unit.
    void refreshText() override;

private:
    OBitmap* font_ = nullptr;
    OBitmap* background_ = nullptr;
    OPoint backgroundOrigin_;
    int32_t backgroundTypeHeight_ = 0;
    OSReverbStorage* storage_ = nullptr;
};

} // namespace qb::reverb
