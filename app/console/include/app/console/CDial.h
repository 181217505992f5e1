// The console's knob: a QAbstractSlider that maps its value onto a partial circle, draws one
// cell of a frame grid for it, and turns mouse, wheel and keys into values. Two drag modes:
// circular (the knob follows the pointer's angle) and linear (the pointer is hidden and held
// at the knob's centre; movement right and up turns it up). Shift gives a fine mode, a
// Ctrl-click asks for the default (resetToDefault).
//
// Angles are in degrees, 0 at 12 o'clock, growing clockwise.
#pragma once

#include <QAbstractSlider>
#include <QLabel>
#include <QPixmap>
#include <QPointer>

namespace qb::app {

// The dial's tip label: a small yellow box on the dial's parent, shown while the pointer is
// over the dial. No console dial turns it on.
class CDialTip : public QLabel {
    Q_OBJECT
public:
    explicit CDialTip(QWidget* parent);
};

class CDial : public QAbstractSlider {
    Q_OBJECT
    Q_PROPERTY(QPixmap combinedImage READ combinedImage WRITE setCombinedImage)
    Q_PROPERTY(int nSubImages READ nSubImages WRITE setNSubImages)
    Q_PROPERTY(int nImageCategories READ nImageCategories WRITE setNImageCategories)
    Q_PROPERTY(int disabledImageIndex READ disabledImageIndex WRITE setDisabledImageIndex)
    Q_PROPERTY(bool inverted READ inverted WRITE setInverted)
    Q_PROPERTY(bool numberToolTip READ numberToolTip WRITE setNumberToolTip)
    Q_PROPERTY(double minimumDegree READ minimumDegree WRITE setMinimumDegree)
    Q_PROPERTY(double maximumDegree READ maximumDegree WRITE setMaximumDegree)
    Q_PROPERTY(int linearSpeed READ linearSpeed WRITE setLinearSpeed)
    Q_PROPERTY(bool highPrecision READ highPrecision WRITE setHighPrecision)
    Q_PROPERTY(double magnification READ magnification WRITE setMagnification)
    Q_PROPERTY(int tableId READ tableId WRITE setTableId)
public:
    enum DragMode { kCircular = 0, kLinear = 2 };

    explicit CDial(QWidget* parent);
    ~CDial() override;

    // x folded into [0, 360).
    static double normalizeDegrees(double x);
    // A difference of angles folded into [-180, 180).
    static double wrap(double d);

    // The pointer's angle from the minimum position, in [-halfGap, 360 - halfGap): a point in
    // the dead zone below the knob lands below 0 or above the span, on the nearer side.
    double angleFromPoint(const QPoint& p) const;
    // 0 when the range is empty.
    double angleFromValue(int v) const;
    // The value at angle a (clamped to the sweep), rounded; the minimum when the range or the
    // sweep is empty.
    int valueFromAngle(double a) const;
    // The sweep from the minimum to the maximum angle.
    double span() const;
    // The grid row that shows the current value: value frames in order (reversed when
    // inverted), after the disabled row when that is row 0; the first value frame when the
    // range or the frame count is empty.
    int imageIndex() const;
    // The row drawDial draws now: the disabled row while disabled (when there is one), else
    // imageIndex().
    int currentRow() const;

    QPixmap combinedImage() const { return combinedImage_; }
    void setCombinedImage(const QPixmap& image);
    int nSubImages() const { return nSubImages_; }
    void setNSubImages(int n);
    int nImageCategories() const { return nImageCategories_; }
    void setNImageCategories(int n);
    int disabledImageIndex() const { return disabledImageIndex_; }
    void setDisabledImageIndex(int index);
    bool inverted() const { return inverted_; }
    void setInverted(bool inverted);
    bool numberToolTip() const { return !tip_.isNull(); }
    void setNumberToolTip(bool on);
    double minimumDegree() const { return minimumDegree_; }
    void setMinimumDegree(double d) { minimumDegree_ = normalizeDegrees(d + 180) - 180; }
    double maximumDegree() const { return maximumDegree_; }
    void setMaximumDegree(double d) { maximumDegree_ = normalizeDegrees(d + 180) - 180; }
    int linearSpeed() const { return linearSpeed_; }
    void setLinearSpeed(int speed) { linearSpeed_ = speed; }
    bool highPrecision() const { return highPrecision_; }
    void setHighPrecision(bool on) { highPrecision_ = on; }
    double magnification() const { return magnification_; }
    void setMagnification(double m) { magnification_ = m; }
    int tableId() const { return tableId_; }
    void setTableId(int id) { tableId_ = id; }

    // kCircular or kLinear; set by the owner from the knob mouse-control setting.
    int dragMode() const { return dragMode_; }
    void setDragMode(int mode) { dragMode_ = mode; }
    bool isFine() const { return fine_; }
    // Turns fine mode on or off; turning it on during a circular drag starts the fine angle
    // at the current value.
    void setFineMode(bool on);
    // Counts the frames cut from the grid (each updateDial draws one); paints only copy.
    int renderCount() const { return renderCount_; }

Q_SIGNALS:
    void memoryAPIValueChange(int value);
    void textualValueChange(const QString& text);
    // Ctrl-click.
    void resetToDefault();

public Q_SLOTS:
    void setCurrentImage(int index);
    virtual void valueChange(int value);
    // Renders the current frame into the cache and schedules a repaint.
    virtual void updateDial();

protected:
    virtual void setValueFromPoint(const QPoint& p);
    virtual void dragValueFromPoint(const QPoint& p);
    virtual void restoreCursor();
    virtual void polishHook() { }
    virtual QPixmap cachePixmap() const { return cache_; }
    // Draws one grid cell at the top-left at the cell's size: the current image's column, the
    // row of currentRow(); nothing for a row outside the grid or without an image.
    virtual void drawDial(QPainter* painter);

    bool event(QEvent* event) override;
    // A new range changes the frame of the same value.
    void sliderChange(SliderChange change) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Moves the pointer to the dial's centre (unless it is there); the next move counts from
    // there.
    void pinPointer();

    QPixmap combinedImage_;
    int nSubImages_ = 1;
    int nImageCategories_ = 1;
    int disabledImageIndex_ = -1;
    bool inverted_ = false;
    double minimumDegree_ = -150;
    double maximumDegree_ = 150;
    int linearSpeed_ = 1;
    bool highPrecision_ = true;
    double magnification_ = 0.25;
    int tableId_ = 0;

    int currentImage_ = 0;
    int dragMode_ = kCircular;
    QPixmap cache_;
    int renderCount_ = 0;
    bool dragging_ = false;
    bool fine_ = false;
    double lastAngle_ = 0;
    QPoint lastPos_;
    double fineAngle_ = 0;
    double linearAccumulator_ = 0;
    int pressValue_ = 0;
    bool cursorHidden_ = false;
    QPoint pressGlobal_;
    int wheelRemainder_ = 0;
    QPointer<CDialTip> tip_;
};

} // namespace qb::app
