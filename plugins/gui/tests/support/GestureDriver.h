#pragma once
// Drives one control the way the editor does: presses, moves and releases in the control's
// own coordinates on a scripted event, with the clock advanced before each step, and every
// broadcast value set back on the control (the editor's part). Records what was broadcast
// and when, and what each handler answered.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

#include "gui/testsupport/FakeEventImp.h"
#include "gui/widgets/OControl.h"
#include "gui/widgets/OListener.h"

namespace qb::test {

struct Gesture {
    enum Kind { kDown, kMove, kUp } kind;
    OPoint at;
    // Milliseconds the clock advances before the step.
    uint32_t afterMs = 0;
    OModifierKeys modifiers = 0;
};

inline Gesture down(int32_t x, int32_t y, uint32_t afterMs = 0, OModifierKeys m = 0)
{
    return { Gesture::kDown, { x, y }, afterMs, m };
}
inline Gesture move(int32_t x, int32_t y, uint32_t afterMs = 0, OModifierKeys m = 0)
{
    return { Gesture::kMove, { x, y }, afterMs, m };
}
inline Gesture up(int32_t x, int32_t y, uint32_t afterMs = 0, OModifierKeys m = 0)
{
    return { Gesture::kUp, { x, y }, afterMs, m };
}

// A broadcast value and the milliseconds since the driver started.
struct Sent {
    float value;
    uint32_t atMs;
    friend bool operator==(const Sent& a, const Sent& b)
    {
        return a.atMs == b.atMs && (a.value == b.value || std::abs(a.value - b.value) < 1e-5f);
    }
    friend std::ostream& operator<<(std::ostream& os, const Sent& s)
    {
        return os << s.value << "@" << s.atMs;
    }
};

class GestureDriver : public OListener {
public:
    explicit GestureDriver(OControl& control)
        : control_(control)
    {
        control.addListener(this);
        start_ = input.ticks;
    }
    void onValueChanged(int32_t, float value) override
    {
        sent.push_back({ value, input.ticks - start_ });
        control_.setValue(value);
    }
    // The values broadcast, without their times.
    std::vector<float> values() const
    {
        std::vector<float> v;
        for (const Sent& s : sent)
            v.push_back(s.value);
        return v;
    }
    void run(const std::vector<Gesture>& steps)
    {
        for (const Gesture& g : steps)
            step(g);
    }
    bool step(const Gesture& g)
    {
        input.advance(g.afterMs);
        input.setPointer(g.at);
        FakeEventImp imp(input);
        OEvent event(&imp);
        bool r = false;
        switch (g.kind) {
        case Gesture::kDown:
            r = control_.onMouseDown(event, g.at, kOMousePrimary, g.modifiers, input.ticks);
            break;
        case Gesture::kMove:
            r = control_.onMouseMoved(event, g.at, kOMousePrimary, g.modifiers, input.ticks);
            break;
        case Gesture::kUp:
            r = control_.onMouseUp(event, g.at, 0, g.modifiers, input.ticks);
            break;
        }
        results.push_back(r);
        return r;
    }

    FakeInput input;
    std::vector<Sent> sent;
    std::vector<bool> results;

private:
    OControl& control_;
    uint32_t start_ = 0;
};

// Moves every stepMs from afterMs on, count times, at one point.
inline std::vector<Gesture> heldAt(int32_t x, int32_t y, uint32_t stepMs, int32_t count)
{
    std::vector<Gesture> v;
    for (int32_t i = 0; i < count; ++i)
        v.push_back(move(x, y, stepMs));
    return v;
}

inline std::vector<Gesture> operator+(std::vector<Gesture> a, const std::vector<Gesture>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace qb::test
