/*
 * Shows credit lines that scroll upwards through a small child widget, fading in near the bottom
 * and out near the top. load() gives each line a start position below the visible area and renders
 * its text to an image once; a repeating timer then drives updateEgg(), which moves and fades the
 * lines and requests a repaint. paintEvent() pairs lines and images by index, so both lists must
 * keep the same order and length. Once the last line has left, load() starts the cycle again.
 */
#include "updater/EasterEgg.h"

#include "app/console/QBUtilities.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

namespace qb::updater {

namespace {

constexpr int kStepMs = 50;
constexpr int kFadeStep = 6;
// Alpha 0 keeps a line invisible until updateEgg() begins to fade it in.
const QColor kInk(192, 192, 192, 0);

// Invented names: the credit lines are the application's content, not anyone's.
const char* const kQB318[] = { "Aino Vesterlund, Bram Okafor", "Cyrill Matsuda, Dagny Ferreira",
    "Emeric Halloran, Wendelin Farsund", "Frida Nakashima, Gideon Alvarsson, Hana Petrova",
    "Ilja Moravec, Jorun Castell", "Kasimir Udeh, Xenia Lindqvist", "Linnea Arbogast, Mateo Silvani",
    "Nadira Holmqvist, Oren Takeuchi", "Pavla Steenkamp, Yannick Borowski",
    "Quirin Delacroix, Ragna Oyelaran", "Sabin Kowalczuk, Tamsin Achterberg",
    "Ulla Brennecke, Vidar Ishikawa", "Special thanks to all colleagues in ",
    "      Orvane and Kolvarden !" };
const char* const kQB56[] = { "Aino Vesterlund", "Bram Okafor, Cyrill Matsuda", "Dagny Ferreira",
    "Emeric Halloran, Frida Nakashima", "Gideon Alvarsson", "Hana Petrova, Ilja Moravec", "Jorun Castell",
    "Kasimir Udeh, Linnea Arbogast", "Mateo Silvani", "Nadira Holmqvist, Oren Takeuchi", "Pavla Steenkamp",
    "Quirin Delacroix", "Ragna Oyelaran, Sabin Kowalczuk", "Tamsin Achterberg",
    "Special thanks to all colleagues in ", "      Orvane and Kolvarden !" };
const char* const kOther[] = { "Aino Vesterlund, Bram Okafor", "Cyrill Matsuda",
    "Dagny Ferreira, Emeric Halloran", "Frida Nakashima", "Gideon Alvarsson, Hana Petrova", "Ilja Moravec",
    "Jorun Castell, Kasimir Udeh", "Linnea Arbogast", "Mateo Silvani, Nadira Holmqvist", "Oren Takeuchi",
    "Pavla Steenkamp, Quirin Delacroix", "Ragna Oyelaran", "Tamsin Achterberg",
    "Special thanks to all colleagues in ", "      Orvane and Kolvarden !" };

template <std::size_t N> std::vector<std::pair<QString, int>> spaced(const char* const (&lines)[N])
{
    // 255 for the first, 25 between names, 40 before the thanks and 15 before the companies.
    std::vector<std::pair<QString, int>> out;
    for (std::size_t i = 0; i < N; ++i)
        out.emplace_back(QString::fromLatin1(lines[i]),
            i == 0           ? 255
                : i == N - 2 ? 40
                : i == N - 1 ? 15
                             : 25);
    return out;
}

} // namespace

// The match is exact, letter case included; any other model gets the general list.
std::vector<std::pair<QString, int>> EasterEgg::creditsOf(const QString& model)
{
    if (model == u"QB318")
        return spaced(kQB318);
    if (model == u"QB56")
        return spaced(kQB56);
    return spaced(kOther);
}

EasterEgg::EasterEgg(QWidget* parent, int x, int y)
    : QWidget(parent)
    , timer_(new QTimer(this))
{
    // Presses go to the page, which takes the view away.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(x, y, 300, 250);
    // Must come before load(), since picture() measures and draws with the widget's font.
    setFont(app::NS_QBUtilities::createFont(this, QStringLiteral("Orvane EBM7 Regular"), 7));
    load();
    connect(timer_, &QTimer::timeout, this, &EasterEgg::updateEgg);
    timer_->start(kStepMs);
    show();
}

EasterEgg::~EasterEgg() = default;

void EasterEgg::load()
{
    lines_.clear();
    int y = 0;
    for (const auto& [text, offset] : creditsOf(QStringLiteral("QB318"))) {
        // Offsets add up, so y is the line's distance from the top: 255, 280, 305 and so on, to
        // 585 for the last of the 14 lines.
        y += offset;
        lines_.push_back({ text, y, kInk });
    }
    // Later rounds reuse the images, which hold opaque text and depend on neither position nor
    // alpha.
    if (pictures_.empty())
        for (const Line& line : lines_)
            pictures_.push_back(picture(line.text));
}

void EasterEgg::updateEgg()
{
    bool visible = false;
    for (Line& line : lines_) {
        --line.y;
        // Alpha grows by 6 per pixel from y 249 and reaches 255 after 43 steps, at y 207; the
        // fade-out from y 49 likewise ends at y 7.
        if (line.y > 200 && line.y < 250)
            line.color.setAlpha(std::min(255, line.color.alpha() + kFadeStep));
        else if (line.y > 0 && line.y < 50)
            line.color.setAlpha(std::max(0, line.color.alpha() - kFadeStep));
        visible = visible || line.y > 0;
    }
    update();
    // The last line starts at 585 and loses one pixel per 50 ms tick, so a round takes about 29
    // seconds.
    if (!visible)
        load();
}

QImage EasterEgg::picture(const QString& text) const
{
    // Glyphs without anti-aliasing drawn with a translucent pen come out dark: each line is
    // drawn opaque once, and its picture faded over the page.
    const QFontMetrics metrics(font());
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels; the ratio set on the image below lets the painter work in widget
    // coordinates and keeps text sharp on scaled screens.
    QImage image(QSize(metrics.horizontalAdvance(text) + 1, metrics.height()) * ratio,
        QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font());
    QColor ink = kInk;
    ink.setAlpha(255);
    painter.setPen(ink);
    painter.drawText(0, metrics.ascent(), text);
    return image;
}

void EasterEgg::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setClipRect(event->rect());
    const int ascent = QFontMetrics(font()).ascent();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.color.alpha() == 0)
            continue;
        painter.setOpacity(line.color.alphaF());
        // The text's baseline lies one ascent below the image's top, so subtracting it puts the
        // baseline at line.y.
        painter.drawImage(0, line.y - ascent, pictures_[i]);
    }
}

} // namespace qb::updater
