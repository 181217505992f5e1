/*
 * Stands in for a real control in tests of event routing and drawing. Mouse, wheel and key
 * handlers build a line of text and pass it to one private helper, which stores it with the
 * event's current offset and returns the answer the test has set. Drawing and the end of tracking
 * only add a line, and hit tests only add an offset. The two logs therefore need not have the same
 * length, and an index into one does not always fit the other. Clear both between steps to look at
 * one step alone.
 */
#pragma once
// A pane that writes every handler call into a log with the point it got and the event's
// offset at that moment, and answers what the test tells it to.

#include <string>
#include <vector>

#include "gui/platform/OCanvas.h"
#include "gui/platform/OEvent.h"
#include "gui/testsupport/RecordingCanvasImp.h"
#include "gui/widgets/OControl.h"

namespace qb::test {

class RecordingPane : public OControl {
public:
    RecordingPane(OGuiEditor* editor, const ORect& rect, int32_t tag = kONoTag)
        : OControl(editor, rect, tag)
    {
    }

    // Answers of the handlers.
    bool downResult = true;
    bool movedResult = true;
    bool upResult = true;
    bool wheelResult = true;
    bool keyResult = true;
    // Tracking is declined unless a test asks for it, unlike the other handlers, which accept by
    // default.
    bool trackResult = false;
    bool endTrackResult = true;
    // Set to change the event's offset inside every handler (it must be restored).
    bool meddle = false;

    std::vector<std::string> calls;
    // The event offset each handler saw, in order.
    std::vector<OPoint> offsets;

    void clearLog()
    {
        calls.clear();
        offsets.clear();
    }

    bool onMouseDown(OEvent& e, const OPoint& p, OMouseButtons b, OModifierKeys, uint32_t) override
    {
        return log(e, "down " + str(p) + " b" + std::to_string(b), downResult);
    }
    bool onMouseMoved(OEvent& e, const OPoint& p, OMouseButtons b, OModifierKeys, uint32_t) override
    {
        return log(e, "moved " + str(p) + " b" + std::to_string(b), movedResult);
    }
    bool onMouseUp(OEvent& e, const OPoint& p, OMouseButtons b, OModifierKeys, uint32_t) override
    {
        return log(e, "up " + str(p) + " b" + std::to_string(b), upResult);
    }
    bool onWheel(OEvent& e, const OPoint& p, int32_t d, uint32_t) override
    {
        return log(e, "wheel " + str(p) + " d" + std::to_string(d), wheelResult);
    }
    // Only the key code is logged, not the character or the modifiers. Key down, repeat and up
    // share keyResult, so they cannot answer differently.
    bool onKeyDown(OEvent& e, char, OModifierKeys, int32_t k, uint32_t) override
    {
        return log(e, "keydown " + std::to_string(k), keyResult);
    }
    bool onKeyRepeat(OEvent& e, char, OModifierKeys, int32_t k, uint32_t) override
    {
        return log(e, "keyrepeat " + std::to_string(k), keyResult);
    }
    bool onKeyUp(OEvent& e, char, OModifierKeys, int32_t k, uint32_t) override
    {
        return log(e, "keyup " + std::to_string(k), keyResult);
    }
    bool onBeginTracking(OEvent& e, const OPoint& p, OMouseButtons b, OModifierKeys, uint32_t) override
    {
        return log(e, "track " + str(p) + " b" + std::to_string(b), trackResult);
    }
    // No event is passed here, so there is no offset to note and meddle has no effect.
    bool onEndTracking(bool accept) override
    {
        calls.push_back(std::string("endtrack ") + (accept ? "true" : "false"));
        return endTrackResult;
    }
    // Enter, exit and idle return nothing, so the result given to log is discarded.
    void onMouseEnter(OEvent& e, const OPoint& p, OMouseButtons, OModifierKeys, uint32_t) override
    {
        log(e, "enter " + str(p), false);
    }
    void onMouseExit(OEvent& e, const OPoint& p, OMouseButtons, OModifierKeys, uint32_t) override
    {
        log(e, "exit " + str(p), false);
    }
    void onIdle(OEvent& e, const OPoint& p, OMouseButtons, OModifierKeys, uint32_t) override
    {
        log(e, "idle " + str(p), false);
    }
    // Filling the drawing rectangle leaves a fillRect line on a recording canvas, which is how
    // tests see where and in what order panes were drawn.
    void onDraw(OCanvas& canvas, uint32_t) override
    {
        ORect r;
        getDrawRect(r);
        canvas.fillRect(r);
        calls.push_back("draw");
    }
    void onDrawInactive(OCanvas&, uint32_t) override { calls.push_back("drawInactive"); }
    // Notes the offset only; hit tests are too frequent for the call log.
    bool hitTest(OEvent& e, const OPoint& p, OMouseButtons b, OModifierKeys m, uint32_t t) override
    {
        // The offset is noted before the base class decides, and the real hit test is kept, so the
        // pane is still found by its rectangle and state.
        OPoint o;
        e.getOffset(o);
        offsets.push_back(o);
        return OControl::hitTest(e, p, b, m, t);
    }

private:
    // The offset is read before meddle overwrites it, so the log shows what the caller had set.
    // With meddle on, a caller that does not restore the offset passes -999, -999 on, and the next
    // offset noted shows it.
    bool log(OEvent& e, const std::string& call, bool result)
    {
        calls.push_back(call);
        OPoint o;
        e.getOffset(o);
        offsets.push_back(o);
        if (meddle)
            e.setOffset({ -999, -999 });
        return result;
    }
};

} // namespace qb::test
