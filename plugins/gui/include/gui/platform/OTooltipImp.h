#pragma once
// The platform half of an editor's tooltip: a tip window over the editor window with one
// tool, a rectangle in window coordinates and its UTF-8 text. The window watches the pointer
// itself and shows a non-empty text while the pointer rests in the rectangle. [main-thread]

#include "gui/platform/ORect.h"

class OTooltipImp {
public:
    virtual ~OTooltipImp() = default;
    // Registers the one tool with its first text; false when the window cannot take it (the
    // caller then drops the window).
    virtual bool addTool(const char* text) = 0;
    virtual void setToolRect(const ORect& rect) = 0;
    virtual void setToolText(const char* text) = 0;
    // Hides a shown tip.
    virtual void pop() = 0;
};
