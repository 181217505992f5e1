// The confirmation dialog's table: it keeps the release-notes cell under a held mouse button, so
// that the button drawn in it pops up again when the pointer leaves it.
#pragma once

#include <QPersistentModelIndex>
#include <QTableWidget>

namespace qb::updater {

class MyTableWidget : public QTableWidget {
    Q_OBJECT
public:
    explicit MyTableWidget(QWidget* parent = nullptr);

    // The release-notes column.
    static constexpr int kNotesColumn = 4;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QTableWidgetItem* pressedItem_ = nullptr;
    QPersistentModelIndex pressedIndex_;
};

} // namespace qb::updater
