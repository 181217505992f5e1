// The console's label: the server's value text of its parameter when bound, or a text or an
// image the owner sets; an editable label (scene names) is edited in place. An image may hold
// two pictures stacked: the disabled look on top, the enabled look below.
#pragma once

#include "app/console/AbstractController.h"
#include "app/console/CustomLineEdit.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QString>

namespace qb::app {

class LabelController : public AbstractController {
    Q_OBJECT
public:
    // A text label; the parent takes the focus back after an edit.
    LabelController(QWidget* parent, const QRect& geometry);
    // Draws the owner's image (kept by the owner, not copied), as tall as one picture. A null
    // image gives an empty label at position.
    LabelController(QWidget* parent, QPoint position, QImage* image, bool twoPictures);
    // Loads its own image from imagePath; no widget takes the focus back after an edit.
    LabelController(QWidget* parent, QPoint position, const QString& imagePath, bool twoPictures);
    ~LabelController() override;

    // Owners read and write these directly.
    QWidget* focusReturnWidget = nullptr; // receives the focus when an edit ends; may be null
    QString text;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QColor background;
    QColor textColour;
    QColor disabledTextColour;
    QColor disabledBackground;
    bool editable = false;
    int maxLength = 16; // of an edited text

    // The last device value received.
    int value() const { return value_; }
    // The picture drawn (two stacked when it is taller than the label), or null.
    const QImage* image() const { return image_; }
    // Opens (or shows again) the editor over the label; false when it is not editable.
    bool startEditing();
    // The editor once created (kept hidden between edits), else null.
    NS_QBUtilities::CustomLineEdit* editor() const { return editor_; }

public Q_SLOTS:
    // The edited text becomes the label's; nothing is written to the device.
    void slotEditingFinished();

protected:
    void drawControl(QPainter* painter) override;
    void paramChangeEvent(ParamChangeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int value_ = 0;
    QImage ownImage_;
    QImage* image_ = nullptr;
    QPointer<NS_QBUtilities::CustomLineEdit> editor_;
};

} // namespace qb::app
