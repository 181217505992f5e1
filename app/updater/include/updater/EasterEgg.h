// The about page's hidden credits: lines of names that scroll upward in a box, fading in at the
// bottom and out at the top, and start over when the last one has gone. Presses go through it
// to the page, which removes it.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <vector>

class QTimer;

namespace qb::updater {

class EasterEgg : public QWidget {
    Q_OBJECT
public:
    struct Line {
        QString text;
        int y; // baseline, pixels from the top
        QColor color; // (192, 192, 192) with the alpha of the fade
    };

    // A 300 x 250 box at (x, y) of parent, shown and scrolling every 50 ms.
    EasterEgg(QWidget* parent, int x, int y);
    ~EasterEgg() override;

    const std::vector<Line>& lines() const { return lines_; }
    QTimer* timer() const { return timer_; }

    // The credit lines of a model ("QB318" for this application) with their offsets: the first
    // line 255 below the top, each following one its offset below the one before.
    static std::vector<std::pair<QString, int>> creditsOf(const QString& model);

public Q_SLOTS:
    // One step: every line one pixel up, fading in between 250 and 200, out between 50 and 0.
    void updateEgg();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void load();
    // The line's text in its full colour on a transparent ground, baseline at the font's ascent.
    QImage picture(const QString& text) const;

    std::vector<Line> lines_;
    std::vector<QImage> pictures_; // one per line, made once
    QTimer* timer_;
};

} // namespace qb::updater
