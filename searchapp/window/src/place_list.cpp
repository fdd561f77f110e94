/*
 * Shows the app's search hits or its stations in a list view and draws each row as two lines.
 * PlaceListModel reads the app's lists on every call and keeps no copy, so after the app changes a
 * list it must call reload to make views ask again. PlaceCellDelegate then asks the model for the
 * name and the detail role and paints them.
 */
#include "place_list.hpp"

#include <QPainter>

#include "qlsearch/text.hpp"
#include "widgets.hpp"

namespace qlwindow {
namespace {

constexpr int kRowHeight = 48;
constexpr int kRowSpacing = 2;

}  // namespace

// Holds a reference to the app, which must outlive the model.
PlaceListModel::PlaceListModel(const qlsearch::QLImportApp& app, bool stationList, QObject* parent)
    : QAbstractListModel(parent), app_(app), stationList_(stationList) {}

int PlaceListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return static_cast<int>(stationList_ ? app_.stations.size() : app_.results.size());
}

QVariant PlaceListModel::data(const QModelIndex& index, int role) const {
    const size_t count = stationList_ ? app_.stations.size() : app_.results.size();
    // A row at or past the current list size gives an empty value, e.g. row 5 of a five-entry
    // list.
    if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= count) return {};
    const size_t row = static_cast<size_t>(index.row());
    const std::string& detail = stationList_ ? app_.stations[row].detail : app_.results[row].detail;
    // Cut before anything lays the texts out; the app keeps them whole.
    switch (role) {
        case Qt::DisplayRole: {
            const std::string name = qlsearch::shownText(stationList_ ? app_.stations[row].name
                                                                      : app_.results[row].name);
            // In the station list the shown name is passed to stationTitle together with its row.
            return oneLine(stationList_ ? qlsearch::stationTitle(row, name) : name);
        }
        case DetailRole:
            return oneLine(qlsearch::shownText(detail));
        case Qt::ToolTipRole:
            // The row's own text: a tooltip is no place for control characters either.
            return plainTooltip(oneLine(qlsearch::shownText(detail)));
        default:
            return {};
    }
}

void PlaceListModel::reload() {
    // An empty reset tells views to drop their rows and selection and to ask rowCount and data
    // afresh.
    beginResetModel();
    endResetModel();
}

void PlaceCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    painter->save();
    // The bottom 2 pixels of each row stay unpainted as the gap between cells.
    const QRect cell = option.rect.adjusted(0, 0, 0, -kRowSpacing);
    const bool selected = option.state & QStyle::State_Selected;
    const bool enabled = option.state & QStyle::State_Enabled;
    if (selected) {
        QColor fill = enabled ? systemBlue() : QColor(90, 90, 95);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(QRectF(cell).adjusted(2, 0, -2, 0), 5, 5);
    }
    const QRect text = cell.adjusted(10, 0, -10, 0);
    QFont nameFont = option.font;
    nameFont.setPixelSize(14);
    nameFont.setWeight(QFont::Medium);
    QFont detailFont = option.font;
    detailFont.setPixelSize(11);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics detailMetrics(detailFont);
    // Name and detail are centred as one block: heights 17 and 13 give 17 + 3 + 13 = 33, which
    // starts 7 pixels down in a 48-pixel cell.
    const int block = nameMetrics.height() + 3 + detailMetrics.height();
    const int top = text.top() + (text.height() - block) / 2;

    QColor nameColour = labelColour();
    QColor detailColour = selected ? QColor(255, 255, 255, 190) : secondaryLabelColour();
    if (!enabled) {
        nameColour.setAlpha(110);
        detailColour.setAlpha(80);
    }
    painter->setFont(nameFont);
    painter->setPen(nameColour);
    // Elided to the text width, so a long name ends in an ellipsis instead of running past the
    // cell.
    painter->drawText(QRect(text.left(), top, text.width(), nameMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                             text.width()));
    painter->setFont(detailFont);
    painter->setPen(detailColour);
    painter->drawText(
        QRect(text.left(), top + nameMetrics.height() + 3, text.width(), detailMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        detailMetrics.elidedText(index.data(PlaceListModel::DetailRole).toString(), Qt::ElideRight,
                                 text.width()));
    painter->restore();
}

QSize PlaceCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // Each row is 48 pixels plus the 2-pixel gap, whatever its text.
    return QSize(option.rect.width(), kRowHeight + kRowSpacing);
}

}  // namespace qlwindow
