#pragma once
// The reverb editor's about box: its bitmap with two text lines (the product line with its
// version, and a notice line), font size 9 unless set. [main-thread]

#include "gui/widgets/HXAQ_AboutPicture.h"

namespace qb::reverb {

class OSReverbAboutPicture : public HXAQ_AboutPicture {
public:
    OSReverbAboutPicture(OGuiEditor* editor, const ORect& rect, int32_t tag)
        : HXAQ_AboutPicture(editor, rect, tag)
    {
        setFontSize(9);
    }
};

} // namespace qb::reverb
