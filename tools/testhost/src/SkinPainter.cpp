/*
 * Paints a window template of a skin into an image without opening a window. paintSkinTemplate
 * sizes the image, and TemplatePainter walks the XML tree, taking bitmaps from the skin service
 * and values from the controller. Groups, included templates and alternative views lead back into
 * paintControl with a growing depth, which bounds the recursion. windowSizeForView works the other
 * way round, from the wanted size of a view to the size of the window, by the same stretch rules
 * as the painting.
 */
#include "testhost/SkinPainter.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <map>
#include <span>
#include <vector>

#include "extension/IPlugController.h"
#include "extension/IPlugController2.h"
#include "sdk/draw/Painter.h"
#include "testhost/HostValue.h"
#include "text/Utf.h"

namespace qb::testhost {

using namespace Kolvarden;
using qb::draw::Color;
using qb::draw::FontSpec;
using qb::draw::Image;
using qb::draw::Painter;
using qb::draw::Rect;
using qb::draw::TextHAlign;

namespace {

// Built byte by byte, so neither alignment nor the machine's byte order matters: 00 20 00 00 gives
// 8192. The cast to uint8_t comes first because a signed char would spread its sign over the
// higher bytes. The caller makes sure that four bytes are there.
uint32_t le32(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16
        | uint32_t(uint8_t(b[at + 3])) << 24;
}

uint16_t le16(const std::string& b, size_t at)
{
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

// The control's rectangle relative to the origin; empty when it does not read. A control that
// stretches ("h", "v" or "hv") grows with the window by `grow`.
Rect rectOf(const XmlElement& e, int x0, int y0, SkinSize grow = {})
{
    const std::vector<int> v = e.integers("rect");
    if (v.size() != 4)
        return {};
    const std::string stretch = e.attribute("stretch");
    const int w = v[2] + (stretch.find('h') != std::string::npos ? grow.width : 0);
    const int h = v[3] + (stretch.find('v') != std::string::npos ? grow.height : 0);
    // The attribute holds x, y, width and height, while Rect holds edges. For 10, 5, 40, 20 at
    // origin (100, 50) the result is 110, 55, 150, 75; with stretch "h" and a growth of 30 the
    // right edge moves to 180.
    return { x0 + v[0], y0 + v[1], x0 + v[0] + w, y0 + v[1] + h };
}

// The template's size, or an empty rectangle.
Rect sizeOf(const XmlElement& t)
{
    const std::vector<int> v = t.integers("size");
    return v.size() == 2 ? Rect { 0, 0, v[0], v[1] } : Rect {};
}

// The template's control named `name` at any depth of groups, or null.
const XmlElement* findNamed(const XmlElement& parent, const std::string& name)
{
    for (const XmlElement& child : parent.children) {
        if (child.attribute("name") == name)
            return &child;
        // Only groups are entered, so a name inside an included template or an alternative view is
        // not found.
        if (const XmlElement* inner = child.name == "Group" ? findNamed(child, name) : nullptr)
            return inner;
    }
    return nullptr;
}

// Made for a single painting: it caches bitmaps and value pointers by name and does not notice
// later changes to the skin. The skin, the callback and the extras are held by reference and must
// outlive it.
class TemplatePainter {
public:
    TemplatePainter(
        const SkinService& skin, FUnknown* controller, const EmbeddedView& embedded, const SkinExtras& extras)
        : skin_(skin)
        , embedded_(embedded)
        , extras_(extras)
    {
        void* obj = nullptr;
        // queryInterface hands over a counted reference, so adopt takes it without adding another.
        // A controller may offer only one of the two interfaces; the other pointer then stays null
        // and the controls that depend on it are hidden.
        if (controller && controller->queryInterface(IPlugController::iid, &obj) == kResultOk)
            controller_ = IPtr<IPlugController>::adopt(static_cast<IPlugController*>(obj));
        if (controller && controller->queryInterface(IPlugController2::iid, &obj) == kResultOk)
            features_ = IPtr<IPlugController2>::adopt(static_cast<IPlugController2*>(obj));
    }

    // The template at (x, y); the window's own template (depth 0) grows by `grow`.
    void paintTemplate(Painter& p, const XmlElement& t, int x, int y, int depth, SkinSize grow = {})
    {
        // The rectangle starts at 0, 0, so its right and bottom edges are the template's width and
        // height.
        const Rect area = sizeOf(t);
        const Rect box { x, y, x + area.right + grow.width, y + area.bottom + grow.height };
        if (const Image* back = bitmap(t.attribute("background")))
            p.drawImageScaled(*back, box, back->bounds());
        // Children are painted in document order, so a later one covers an earlier one.
        for (const XmlElement& child : t.children)
            paintControl(p, child, x, y, depth, grow);
    }

private:
    // Finds or loads a bitmap. A failed lookup is stored too, as a null image, so a missing name
    // is searched for only once. The returned pointer stays valid while more bitmaps are added,
    // because map entries do not move.
    const Image* bitmap(const std::string& name)
    {
        if (name.empty() || !skin_.description())
            return nullptr;
        if (auto it = bitmaps_.find(name); it != bitmaps_.end())
            return it->second.isNull() ? nullptr : &it->second;
        Image image;
        // The search goes on after a match, so among resources of the same name the last one with
        // a readable entry counts.
        if (const XmlElement* resources = skin_.description()->child("Resources"))
            for (const XmlElement& r : resources->children)
                if (r.attribute("name") == name)
                    if (const auto bytes = skin_.entry(r.attribute("path"))) {
                        // The first two bytes choose the decoder, not the file name; whatever does
                        // not begin with "BM" is tried as PNG.
                        image = bytes->compare(0, 2, "BM") == 0
                            ? decodeSkinBitmap(*bytes)
                            : Image::decodePng(
                                std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
                        // At least 1, because drawFrame divides by it. atoi gives 0 for text that
                        // is no number, which also becomes 1.
                        const int frames = std::max(1, std::atoi(r.attribute("frames", "1").c_str()));
                        frames_[name] = frames;
                    }
        auto& stored = bitmaps_[name] = std::move(image);
        return stored.isNull() ? nullptr : &stored;
    }

    // Frame `index` of a vertical strip into r.
    void drawFrame(Painter& p, const std::string& name, int index, const Rect& r)
    {
        const Image* strip = bitmap(name);
        if (!strip)
            return;
        // A bitmap that is not null has its frame count entered by bitmap, so this is at least 1
        // and the division below holds.
        const int frames = frames_[name];
        const int h = strip->height() / frames;
        // Keeps the index on the strip. A strip 320 high with 8 frames has frames of 40 rows, so
        // index 3 shows rows 120 to 159; a strip with one frame shows it for every index.
        index = std::clamp(index, 0, frames - 1);
        p.drawImageScaled(*strip, r, { 0, index * h, strip->width(), (index + 1) * h });
    }

    IHostValue* value(const std::string& name)
    {
        if (!controller_ || name.empty())
            return nullptr;
        if (auto it = values_.find(name); it != values_.end())
            return it->second;
        // The controller keeps its values: no reference comes with them.
        IHostValue* v = nullptr;
        if (controller_->getValueByName(name.c_str(), &v) != kResultOk)
            v = nullptr;
        // Null is stored as well, so the controller is asked only once for a name it does not
        // know.
        values_[name] = v;
        return v;
    }

    std::string valueText(IHostValue* v)
    {
        // Zeroed, so the text ends properly whatever part of it the value fills in.
        char16 text[257] = {};
        if (!v || v->getValueText(text, 257) != kResultOk)
            return {};
        return qb::text::utf16ToUtf8(std::u16string(text));
    }

    // A value's text; a stepped value (which has none of its own) shows the control's "texts",
    // one per step from its minimum.
    std::string shownText(const XmlElement& e, IHostValue* v)
    {
        auto* stepped = dynamic_cast<HostValue*>(v);
        const std::string texts = e.attribute("texts");
        if (!stepped || stepped->kind() != HostValue::Kind::Stepped || texts.empty())
            return valueText(v);
        std::vector<std::string> steps;
        // `<=` lets a bar at the end add an empty last step: "A|" gives "A" and "". Without a
        // further bar `at` ends up past the size and the loop stops.
        for (size_t at = 0; at <= texts.size();) {
            const size_t bar = std::min(texts.find('|', at), texts.size());
            steps.push_back(texts.substr(at, bar - at));
            at = bar + 1;
        }
        // With texts "Off|Low|High", minimum 1 and value 2 the index is 1, which shows "Low". An
        // index without a text falls back to the value's own.
        const int index = stepped->getValue() - stepped->minimum();
        return index >= 0 && size_t(index) < steps.size() ? steps[size_t(index)] : valueText(v);
    }

    // Decides whether a control is shown. All features in the comma-separated "condition" must be
    // granted, and without IPlugController2 none is. After that "visibleWhen" may bind it to a
    // value: "mode=2" shows it only while `mode` is 2. The number is compared as text, so "02"
    // never matches, and an unknown value hides the control.
    bool granted(const XmlElement& e)
    {
        const std::string condition = e.attribute("condition");
        size_t at = 0;
        while (at < condition.size()) {
            size_t comma = condition.find(',', at);
            if (comma == std::string::npos)
                comma = condition.size();
            const std::string feature = condition.substr(at, comma - at);
            if (!features_ || features_->hasFeature(feature.c_str()) != kResultOk)
                return false;
            at = comma + 1;
        }
        const std::string when = e.attribute("visibleWhen");
        if (const size_t eq = when.find('='); eq != std::string::npos) {
            IHostValue* v = value(when.substr(0, eq));
            return v && std::to_string(v->getValue()) == when.substr(eq + 1);
        }
        return true;
    }

    void text(
        Painter& p, const std::string& utf8, const Rect& r, Color colour, TextHAlign align, float size = 11)
    {
        FontSpec font;
        font.sizePx = size;
        p.setBrush(colour);
        // Centres one line, taken as 1.2 times the font size: size 10 in a height of 20 starts 4
        // below the top. Text taller than the rectangle starts at its top edge.
        const float top = float(r.top) + std::max(0.0f, (float(r.height()) - size * 1.2f) / 2);
        p.drawText(font, utf8, float(r.left), top, float(r.width()), align, r);
    }

    void frame(Painter& p, const Rect& r, Color fill, Color edge)
    {
        p.setBrush(fill);
        p.fillRect(r);
        p.setPen({ edge, 1.0f });
        p.strokeRect(r);
    }

    void paintControl(Painter& p, const XmlElement& e, int x, int y, int depth, SkinSize grow = {})
    {
        // The depth limit ends the recursion when a template includes itself, directly or through
        // others.
        if (depth > 8 || !granted(e))
            return;
        const Rect r = rectOf(e, x, y, grow);
        const std::string& kind = e.name;
        // Null for a control that names no value as well as for one whose value is unknown; the
        // test below tells the two apart.
        IHostValue* v = value(e.attribute("value"));
        // A control bound to a value the controller does not have is not shown.
        if (!v && !e.attribute("value").empty())
            return;
        const Color light { 230, 232, 235 };
        const Color lit { 16, 155, 190 };
        const Color dark { 20, 23, 27 };
        if (kind == "Label") {
            const std::string host = e.attribute("host");
            const auto filled = extras_.texts.find(host);
            // A label with a "host" key shows the text supplied under that key, or nothing when
            // there is none; its title is not used then.
            const std::string shown = host.empty() ? e.attribute("title")
                : filled != extras_.texts.end()    ? filled->second
                                                   : "";
            text(p, shown, r, light,
                e.attribute("align") == "centre" ? TextHAlign::kCentre : TextHAlign::kNear,
                float(std::max(6, std::atoi(e.attribute("font", "11").c_str()))));
        } else if (kind == "Picture") {
            if (const Image* image = bitmap(e.attribute("bitmap")))
                p.drawImageScaled(*image, r, image->bounds());
        } else if (kind == "Knob") {
            // The range is known only for a HostValue. Other values get 0 to 0, which leads to
            // frame 0 below.
            const int32 lo = dynamic_cast<HostValue*>(v) ? dynamic_cast<HostValue*>(v)->minimum() : 0;
            const int32 hi = dynamic_cast<HostValue*>(v) ? dynamic_cast<HostValue*>(v)->maximum() : 0;
            const std::string name = e.attribute("bitmap");
            // Called for its side effect: it loads the bitmap and enters the frame count that the
            // next line reads. Without it a knob painted first would count as having a single
            // frame.
            bitmap(name);
            const int frames = std::max(1, frames_[name]);
            // Spreads lo to hi over the frames, rounding to the nearest by adding half the range.
            // With 0 to 100 and 31 frames, value 50 gives (1500 + 50) / 100 = 15 and value 99
            // gives 30. The product is formed in 64 bits, since a wide range times the frames
            // could exceed 32.
            const int index = v && hi > lo
                ? int((int64_t(v->getValue() - lo) * (frames - 1) + (hi - lo) / 2) / (hi - lo))
                : 0;
            drawFrame(p, name, index, r);
            const std::string title = e.attribute("title");
            if (!title.empty())
                text(p, title, { r.left - 8, r.bottom, r.right + 8, r.bottom + 12 }, light,
                    TextHAlign::kCentre, 9);
        } else if (kind == "Switch" || kind == "Button" || kind == "CheckBox" || kind == "TabSwitch") {
            const bool on = v && v->getValue() != 0;
            const std::string name = e.attribute("bitmap");
            // Frame 0 is off and frame 1 is on. Without a usable bitmap the control is drawn as a
            // plain box.
            if (!name.empty() && bitmap(name)) {
                drawFrame(p, name, on ? 1 : 0, r);
            } else if (kind == "CheckBox") {
                // A square: with a height of 20 it is 16 wide and 16 high.
                const Rect check { r.left, r.top + 2, r.left + r.height() - 4, r.bottom - 2 };
                frame(p, check, on ? lit : dark, light);
                text(p, e.attribute("title"), { check.right + 4, r.top, r.right, r.bottom }, light,
                    TextHAlign::kNear);
            } else {
                frame(p, r, on ? lit : dark, on ? light : Color { 90, 96, 106 });
                text(p, e.attribute("title"), r, on ? Color { 255, 255, 255 } : Color { 150, 156, 166 },
                    TextHAlign::kCentre, 10);
            }
        } else if (kind == "Menu" || kind == "ValueBox") {
            if (const Image* box = bitmap(e.attribute("bitmap")))
                p.drawImageScaled(*box, r, box->bounds());
            else
                frame(p, r, dark, { 90, 96, 106 });
            text(p, shownText(e, v) + (kind == "Menu" ? " \xe2\x96\xbe" : ""), r, light, TextHAlign::kCentre,
                10);
        } else if (kind == "Matrix") {
            paintMatrix(p, e, r, dynamic_cast<HostValue*>(v));
        } else if (kind == "Group") {
            // Children are placed from the group's corner. The growth is not passed on, so
            // "stretch" has no effect inside a group.
            for (const XmlElement& child : e.children)
                paintControl(p, child, r.left, r.top, depth + 1);
        } else if (kind == "Include" || (kind == "View" && !e.attribute("template").empty())) {
            // An Include puts the template at its own rectangle, while a View with a template
            // paints it at the origin it was given itself. An unknown template paints nothing.
            if (const XmlElement* t = skin_.templateOf(e.attribute("template")))
                paintTemplate(
                    p, *t, kind == "Include" ? r.left : x, kind == "Include" ? r.top : y, depth + 1);
        } else if (kind == "AlternativeView") {
            const int32 lo = dynamic_cast<HostValue*>(v) ? dynamic_cast<HostValue*>(v)->minimum() : 0;
            // The value picks one child, counted from its minimum: with minimum 1, value 3 shows
            // the third child. A control that names no value shows the first.
            const int index = v ? int(v->getValue() - lo) : 0;
            if (index >= 0 && size_t(index) < e.children.size())
                paintControl(p, e.children[size_t(index)], r.left, r.top, depth + 1);
        } else if (kind == "View") {
            const std::string name = e.attribute("name");
            // The callback gets the size after stretching. If it is not set or returns a null
            // image, a box with the view's name marks the place.
            Image picture = embedded_ ? embedded_(name, r.width(), r.height()) : Image();
            if (!picture.isNull()) {
                p.drawImage(picture, r, { 0, 0 });
            } else {
                frame(p, r, dark, { 90, 96, 106 });
                text(p, name, r, { 150, 156, 166 }, TextHAlign::kCentre);
            }
        }
    }

    void paintMatrix(Painter& p, const XmlElement& e, const Rect& r, HostValue* v)
    {
        frame(p, r, { 14, 16, 20 }, { 90, 96, 106 });
        const int rowHeight = std::max(10, std::atoi(e.attribute("rowHeight", "20").c_str()));
        const int rows = v ? int(v->getRowCount()) : 0;
        // Only rows that fit whole are painted: a height of 50 with rows of 20 shows two. Without
        // a value there are no rows, so `v` is not null inside the loop.
        for (int row = 0; row < rows && r.top + (row + 1) * rowHeight <= r.bottom; ++row) {
            int left = r.left;
            const int top = r.top + row * rowHeight;
            for (const XmlElement& column : e.children) {
                const int width = std::atoi(column.attribute("width", "40").c_str());
                const std::string name = column.attribute("name");
                const Rect cell { left, top, std::min(r.right, left + width), top + rowHeight };
                if (column.attribute("kind") == "check") {
                    const auto state = v->cellState(int32(row), name.c_str());
                    // The row height is at least 10, so the side is at least 2. A row of 20 gives
                    // a side of 12, which in a cell 40 wide runs from 14 to 26.
                    const int side = rowHeight - 8;
                    const Rect check { cell.left + (cell.width() - side) / 2, top + 4,
                        cell.left + (cell.width() + side) / 2, top + 4 + side };
                    // A cell that reports no state is drawn unchecked.
                    frame(p, check, state && *state ? Color { 16, 155, 190 } : Color { 20, 23, 27 },
                        { 200, 204, 210 });
                } else {
                    const auto t = v->cellText(int32(row), name.c_str());
                    text(p, t ? qb::text::utf16ToUtf8(*t) : std::string(), cell, { 230, 232, 235 },
                        TextHAlign::kNear, 10);
                }
                left += width;
            }
        }
    }

    const SkinService& skin_;
    const EmbeddedView& embedded_;
    const SkinExtras& extras_;
    IPtr<IPlugController> controller_;
    IPtr<IPlugController2> features_;
    std::map<std::string, Image> bitmaps_;
    // Filled by bitmap for names with a readable entry. Reading any other name through [] adds a
    // 0, which is why the knob raises it to 1.
    std::map<std::string, int> frames_;
    // Bare pointers without a reference; `controller_` keeps their owner alive while they are in
    // use.
    std::map<std::string, IHostValue*> values_;
};

} // namespace

Image decodeSkinBitmap(const std::string& b)
{
    // 54 bytes are the 14 of the file header and the 40 of the smallest info header accepted, so
    // the fixed offsets read below are all inside.
    if (b.size() < 54 || b.compare(0, 2, "BM") != 0)
        return {};
    const uint32_t offset = le32(b, 10);
    const int32_t width = int32_t(le32(b, 18));
    const int32_t height = int32_t(le32(b, 22));
    const bool bottomUp = height > 0;
    // Widened before the sign is turned, because the lowest 32-bit number has no positive
    // counterpart. A negative height means that the rows are stored from the top down.
    const int64_t rows = bottomUp ? height : -int64_t(height);
    // Accepts uncompressed 32-bit pixels only, up to 8192 on a side. The offset is compared before
    // it is subtracted, as the unsigned difference would wrap. The room is checked by dividing:
    // 40054 bytes with offset 54 and width 100 leave 40000 / 4 / 100 = 100 rows.
    if (le32(b, 14) < 40 || le16(b, 28) != 32 || le32(b, 30) != 0 || width <= 0 || width > 8192 || rows <= 0
        || rows > 8192 || offset > b.size() || (b.size() - offset) / 4 / uint64_t(width) < uint64_t(rows))
        return {};
    Image image(width, int32_t(rows));
    for (int64_t y = 0; y < rows; ++y) {
        // In a bottom-up file the first stored row is the lowest: of 100 rows, row 0 goes to row
        // 99.
        uint32_t* out = image.row(int32_t(bottomUp ? rows - 1 - y : y));
        for (int32_t x = 0; x < width; ++x) {
            // Rows need no padding, since pixels of four bytes always end on a multiple of four.
            const uint32_t bgra = le32(b, offset + size_t((y * width + x) * 4));
            const uint32_t a = bgra >> 24;
            // Multiplies a colour by its alpha; adding 127 rounds to the nearest. Colour 200 with
            // alpha 128 gives (25600 + 127) / 255 = 100.
            const auto pre = [&](int shift) { return (((bgra >> shift) & 0xFF) * a + 127) / 255; };
            out[x] = a << 24 | pre(16) << 16 | pre(8) << 8 | pre(0);
        }
    }
    image.markDirty();
    return image;
}

// Returns an empty image and sets `error` when the template is missing or has no usable size; on
// success `error` is left as it was.
Image paintSkinTemplate(const SkinService& skin, const std::string& templateName, FUnknown* controller,
    const EmbeddedView& embedded, std::string& error, const SkinExtras& extras)
{
    const XmlElement* t = skin.templateOf(templateName);
    const Rect size = t ? sizeOf(*t) : Rect {};
    if (!t || size.width() <= 0 || size.height() <= 0) {
        error = "the skin has no template " + templateName;
        return {};
    }
    // Width and height are chosen separately: a template of 400 by 300 with an extra size of 500
    // by 0 is shown at 500 by 300 and grows by 100 and 0. A smaller size gives a negative growth,
    // and stretching controls shrink.
    const SkinSize shown { extras.size.width > 0 ? extras.size.width : size.width(),
        extras.size.height > 0 ? extras.size.height : size.height() };
    Image image(shown.width, shown.height);
    {
        // The inner block ends the painter, which draws on `image`, before the image is returned.
        Painter p(image);
        // The base colour shows wherever the template has no background of its own.
        p.setBrush({ 43, 47, 54 });
        p.fillRect(image.bounds());
        TemplatePainter painter(skin, controller, embedded, extras);
        painter.paintTemplate(p, *t, 0, 0, 0, { shown.width - size.width(), shown.height - size.height() });
        p.flush();
    }
    return image;
}

// Adds to the template's size what the view needs beyond its place. In a template of 800 by 600
// with a place of 780 by 500 that stretches both ways, a view of 900 by 700 needs a window of 920
// by 800.
std::optional<SkinSize> windowSizeForView(
    const SkinService& skin, const std::string& templateName, const std::string& viewName, SkinSize view)
{
    const XmlElement* t = skin.templateOf(templateName);
    const XmlElement* v = t ? findNamed(*t, viewName) : nullptr;
    const Rect size = t ? sizeOf(*t) : Rect {};
    const Rect at = v ? rectOf(*v, 0, 0) : Rect {};
    if (!v || size.isEmpty() || at.isEmpty())
        return std::nullopt;
    const std::string stretch = v->attribute("stretch");
    // A view that does not stretch keeps its place's size whatever it holds.
    const int dw = stretch.find('h') != std::string::npos ? view.width - at.width() : 0;
    const int dh = stretch.find('v') != std::string::npos ? view.height - at.height() : 0;
    // A view much smaller than its place could push the sum to zero or below, so each side stays
    // at least 1.
    return SkinSize { std::max(1, size.width() + dw), std::max(1, size.height() + dh) };
}

} // namespace qb::testhost
