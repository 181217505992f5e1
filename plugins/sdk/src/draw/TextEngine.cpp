#include "sdk/draw/TextEngine.h"

#include "osal/StartThread.h"

#include <pango/pangocairo.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <utility>
#include <vector>

namespace qb::draw {

struct TextEngine::Impl {
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
    PangoLayout* layout = nullptr;
    PangoFontDescription* desc = nullptr;
    FontSpec current;
    bool haveCurrent = false;
    // Metrics per font: computing them shapes a sample text, far dearer than a lookup.
    std::vector<std::pair<FontSpec, FontMetrics>> metrics;
    // What pango keys the fonts it has matched by beside the description: the context's
    // transformation (without its offset) and the font options of the target it was last set
    // for (none before the first drawing).
    struct ContextState {
        bool targeted = false;
        double xx = 1, xy = 0, yx = 0, yy = 1;
        unsigned long options = 0;
        bool operator==(const ContextState&) const = default;
    };
    ContextState state;
    // Fonts whose matches pango has been let sort, each in the state it was sorted for.
    std::vector<std::pair<FontSpec, ContextState>> matched;
};

namespace {

// The first font map of the process starts fontconfig's set-up on a thread of pango's, through a
// call that ends the program where no thread can be started: until one has been made, a thread
// must be seen to start first.
std::atomic<bool> g_fontMapMade { false };
std::atomic<bool> g_told { false };
std::atomic<bool> g_toldMatching { false };
// Address space the font matching may map before its threads start.
constexpr std::size_t kMatchingMaps = 32u << 20;

bool sameFont(const FontSpec& a, const FontSpec& b)
{
    return a.family == b.family && a.sizePx == b.sizePx && a.bold == b.bold && a.italic == b.italic
        && a.underline == b.underline;
}
} // namespace

TextEngine& TextEngine::forThisThread()
{
    thread_local TextEngine engine;
    return engine;
}

TextEngine::TextEngine()
    : impl_(std::make_unique<Impl>())
{
    ready();
}

bool TextEngine::ready()
{
    if (impl_->layout)
        return true;
    if (!g_fontMapMade.load()) {
        if (const int error = qb::osal::threadStartsNow(); error != 0) {
            if (!g_told.exchange(true))
                std::fprintf(stderr, "qb318: texts are not drawn while %s\n",
                    qb::osal::threadStartFailure("the font set-up", error).c_str());
            return false;
        }
    }
    // A font map of our own (not the process default), so our settings do not leak into a
    // host that also uses pango.
    impl_->fontMap = pango_cairo_font_map_new();
    g_fontMapMade.store(true);
    impl_->context = pango_font_map_create_context(impl_->fontMap);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(impl_->context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(impl_->context, FALSE);
    impl_->layout = pango_layout_new(impl_->context);
    pango_layout_set_single_paragraph_mode(impl_->layout, TRUE);
    return true;
}

bool TextEngine::matchable(const FontSpec& font)
{
    for (const auto& [spec, state] : impl_->matched)
        if (sameFont(spec, font) && state == impl_->state)
            return true;
    // Pango matches and sorts the fonts for a new description on two threads of its own,
    // through a call that ends the program where one cannot be started; under an address-space
    // limit, what it maps before them (fonts, its caches) can take the room their stacks had.
    if (const int error = qb::osal::threadStartsNow(2, kMatchingMaps); error != 0) {
        if (!g_toldMatching.exchange(true))
            std::fprintf(stderr, "qb318: texts are not drawn while %s\n",
                qb::osal::threadStartFailure("the font matching", error).c_str());
        return false;
    }
    impl_->matched.emplace_back(font, impl_->state);
    return true;
}

TextEngine::~TextEngine()
{
    if (!impl_->layout)
        return;
    if (impl_->desc)
        pango_font_description_free(impl_->desc);
    g_object_unref(impl_->layout);
    g_object_unref(impl_->context);
    g_object_unref(impl_->fontMap);
}

void TextEngine::select(const FontSpec& font, std::string_view utf8)
{
    Impl& d = *impl_;
    const bool same = d.haveCurrent && d.current.family == font.family && d.current.sizePx == font.sizePx
        && d.current.bold == font.bold && d.current.italic == font.italic
        && d.current.underline == font.underline;
    if (!same) {
        if (d.desc)
            pango_font_description_free(d.desc);
        d.desc = pango_font_description_new();
        pango_font_description_set_family(d.desc, font.family.c_str());
        pango_font_description_set_absolute_size(d.desc, static_cast<double>(font.sizePx) * PANGO_SCALE);
        pango_font_description_set_weight(d.desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(d.desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        pango_layout_set_font_description(d.layout, d.desc);
        PangoAttrList* attrs = pango_attr_list_new();
        if (font.underline)
            pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        pango_layout_set_attributes(d.layout, attrs);
        pango_attr_list_unref(attrs);
        d.current = font;
        d.haveCurrent = true;
        ++fontBuilds_;
    }
    pango_layout_set_text(d.layout, utf8.data(), static_cast<int>(utf8.size()));
}

FontMetrics TextEngine::metrics(const FontSpec& font)
{
    for (const auto& [spec, m] : impl_->metrics)
        if (sameFont(spec, font))
            return m;
    if (!ready() || !matchable(font))
        return {};
    select(font, {});
    PangoFontMetrics* m = pango_context_get_metrics(impl_->context, impl_->desc, nullptr);
    FontMetrics out;
    if (m) {
        out.ascent = static_cast<float>(pango_font_metrics_get_ascent(m)) / PANGO_SCALE;
        out.descent = static_cast<float>(pango_font_metrics_get_descent(m)) / PANGO_SCALE;
        pango_font_metrics_unref(m);
    }
    if (impl_->metrics.size() >= 64)
        impl_->metrics.erase(impl_->metrics.begin());
    impl_->metrics.emplace_back(font, out);
    return out;
}

TextExtent TextEngine::measure(const FontSpec& font, std::string_view utf8)
{
    if (utf8.empty() || !ready() || !matchable(font))
        return {};
    select(font, utf8);
    PangoRectangle logical;
    pango_layout_get_extents(impl_->layout, nullptr, &logical);
    return { static_cast<float>(logical.width) / PANGO_SCALE,
        static_cast<float>(logical.height) / PANGO_SCALE };
}

void TextEngine::draw(cairo_t* cr, const FontSpec& font, std::string_view utf8, double x, double baseline)
{
    if (utf8.empty() || !ready())
        return;
    // A change of the target's transformation or options reaches the layout through the
    // context's serial.
    pango_cairo_update_context(cr, impl_->context);
    Impl::ContextState& state = impl_->state;
    const PangoMatrix* matrix = pango_context_get_matrix(impl_->context);
    const PangoMatrix plain = PANGO_MATRIX_INIT;
    const PangoMatrix& m = matrix ? *matrix : plain;
    state.targeted = true;
    state.xx = m.xx;
    state.xy = m.xy;
    state.yx = m.yx;
    state.yy = m.yy;
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_surface_get_font_options(cairo_get_target(cr), options);
    state.options = cairo_font_options_hash(options);
    cairo_font_options_destroy(options);
    if (!matchable(font))
        return;
    select(font, utf8);
    const double top = baseline - static_cast<double>(pango_layout_get_baseline(impl_->layout)) / PANGO_SCALE;
    cairo_move_to(cr, x, top);
    pango_cairo_show_layout(cr, impl_->layout);
    cairo_new_path(cr);
}

} // namespace qb::draw
