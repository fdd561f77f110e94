#pragma once

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include "qlsearch/import_app.hpp"

namespace qlwindow {

// The hits or the stations of the app as list rows: the title, and the detail as second line
// and tooltip.
class PlaceListModel final : public QAbstractListModel {
  public:
    static constexpr int DetailRole = Qt::UserRole + 1;

    PlaceListModel(const qlsearch::QLImportApp& app, bool stationList, QObject* parent);
    int rowCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The app changed the list as a whole.
    void reload();

  private:
    const qlsearch::QLImportApp& app_;
    bool stationList_;
};

// Draws the two-line cell: the name in medium 14, the detail in 11, each on one elided line.
class PlaceCellDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace qlwindow
