/*
 * Edits a parameter's value as text in the bitmap font of the current reverb type. The storage
 * given to setValueSource() serves both ways: refreshText() formats the value with its unit, and
 * the text analyzer reads typed text back.
 */
#include "reverb/editor/OSReverbTextEdit.h"

#include <cstring>

#include "reverb/OSReverbStorage.h"
#include "reverb/editor/OSReverbKnob.h"
#include "reverb/editor/ReverbTextAnalyzer.h"

namespace qb::reverb {

OSReverbTextEdit::OSReverbTextEdit(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OFontTextEdit(editor, rect, tag)
{
    setTextAnalyzer(new ReverbTextAnalyzer(tag, nullptr));
}

void OSReverbTextEdit::setArt(OBitmap* font, OBitmap* background, const OPoint& origin, int32_t typeHeight)
{
    font_ = font;
    background_ = background;
    backgroundOrigin_ = origin;
    backgroundTypeHeight_ = typeHeight;
    setType(0);
}

void OSReverbTextEdit::setType(int32_t type)
{
    // Each type has a full set of glyphs in the font picture, so the offset skips whole sets.
    const int32_t glyphs = int32_t(std::strlen(kReverbFontCharacters));
    const OPoint offset { 0, reverbTypeOffset(type, glyphs, kReverbGlyphHeight) };
    setFont(font_, kReverbFontCharacters, kReverbGlyphWidth, kReverbGlyphHeight, kReverbFontAlign, offset);
    setInactiveFont(
        font_, kReverbFontCharacters, kReverbGlyphWidth, kReverbGlyphHeight, kReverbFontAlign, offset);
    const OPoint back = backgroundOrigin_ + OPoint { 0, reverbTypeOffset(type, 1, backgroundTypeHeight_) };
    setBitmap(background_, back);
    setInactiveBitmap(background_, back);
    setDirty(true);
}

void OSReverbTextEdit::setValueSource(OParameterStorageBase* storage)
{
    // Another kind of storage gives null here, and refreshText() then leaves the formatting to the
    // base class.
    storage_ = dynamic_cast<OSReverbStorage*>(storage);
    // The analyzer from the constructor has no storage, so it is replaced once the storage is
    // known.
    setTextAnalyzer(new ReverbTextAnalyzer(getTag(), storage_));
    OFontTextEdit::setValueSource(storage);
}

void OSReverbTextEdit::refreshText()
{
    if (storage_ == nullptr) {
        OFontTextEdit::refreshText();
        return;
    }
    char text[256] = {};
    storage_->getUnitText(getTag(), storage_->toPlain(getTag(), getValue()), text, 255);
    setText(text);
}

} // namespace qb::reverb
