/*
 * Shared building blocks for the window: fixed dark-appearance colours, conversion from
 * std::string, label, button and list factories, painted icons and a small spinner widget. The
 * factories return widgets without a parent, so ownership passes to whichever layout or widget the
 * caller adds them to. Both icons go through drawnIcon, which renders at double resolution and
 * scales a design grid to the requested size.
 */
#include "widgets.hpp"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace qlwindow {

QColor systemBlue() {
    return QColor(10, 132, 255);
}
QColor systemRed() {
    return QColor(255, 69, 58);
}
// Colours carry alpha. For example, 217 of 255 draws label text at about 85 percent opacity.
QColor labelColour() {
    return QColor(255, 255, 255, 217);
}
QColor secondaryLabelColour() {
    return QColor(235, 235, 245, 153);
}
QColor tertiaryLabelColour() {
    return QColor(235, 235, 245, 77);
}

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// Works on UTF-16 units, so "a\nb" becomes "a b". Characters above 0x9F other than U+2028 and
// U+2029 stay as they are, and the string keeps its length.
QString oneLine(const std::string& text) {
    QString line = qt(text);
    for (QChar& c : line) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029) c = u' ';
    }
    return line;
}

// An empty text gives a null QString, so no tooltip appears. The pre-wrap style keeps the
// message's line breaks and runs of spaces.
QString plainTooltip(const QString& text) {
    // A tooltip that looks like markup is drawn as rich text; escaped, it is drawn as written.
    return text.isEmpty() ? QString()
                          : "<p style='white-space:pre-wrap'>" + text.toHtmlEscaped() + "</p>";
}

// Setting all three roles lets one call colour labels (WindowText), fields (Text) and buttons
// (ButtonText).
void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

QLabel* QLLabel(const std::string& text, int size, const QColor& colour) {
    auto* label = new QLabel(qt(text));
    // Plain text means a string containing angle brackets is shown literally, never read as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(size);
    label->setFont(font);
    setTextColour(label, colour);
    return label;
}

QPushButton* button(const std::string& title) {
    auto* b = new QPushButton(qt(title));
    b->setFixedHeight(32);
    b->setAutoDefault(false);
    return b;
}

QListView* placeTable(const char* identifier) {
    auto* table = new QListView;
    // The identifier becomes the object name, so the two lists can be found by name.
    table->setObjectName(identifier);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setUniformItemSizes(true);
    table->setAlternatingRowColors(false);
    return table;
}

QListView* scrollForTable(QListView* table) {
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setFrameShape(QFrame::StyledPanel);
    return table;
}

namespace {

// An icon drawn at twice the size for sharp edges, in a design grid of the given size.
QIcon drawnIcon(int size, double grid, const std::function<void(QPainter&)>& draw) {
    // The pixmap has twice the device pixels but a device pixel ratio of 2, so its logical size is
    // still size. The scale maps design units to that size. For buildingIcon(…, 34) on the 34-unit
    // grid the factor is 1, so each unit covers two device pixels.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / grid, size / grid);
    draw(p);
    p.end();
    return QIcon(pixmap);
}

}  // namespace

QIcon buildingIcon(const QColor& tint, int size) {
    return drawnIcon(size, 34.0, [&](QPainter& p) {
        // Two blocks of different height, with rows of windows cut out.
        QPainterPath body;
        // The windows are cut out of the two blocks by subtracting their path, so the holes stay
        // transparent instead of being painted over.
        body.addRoundedRect(QRectF(4, 10, 14, 22), 1.5, 1.5);
        body.addRoundedRect(QRectF(19, 3, 11, 29), 1.5, 1.5);
        QPainterPath windows;
        for (int row = 0; row < 4; ++row) {
            // Four rows start at y = 14, 18.5, 23 and 27.5, each 2.5 high, so they fit inside the
            // lower block, which spans y 10 to 32.
            windows.addRect(QRectF(7, 14 + row * 4.5, 3, 2.5));
            windows.addRect(QRectF(12, 14 + row * 4.5, 3, 2.5));
        }
        // Five rows from y = 7 to 25 fill the taller block, which spans y 3 to 32.
        for (int row = 0; row < 5; ++row) windows.addRect(QRectF(22.5, 7 + row * 4.5, 4, 2.5));
        p.fillPath(body.subtracted(windows), tint);
    });
}

QIcon magnifyingGlassIcon(const QColor& tint, int size) {
    return drawnIcon(size, 16.0, [&](QPainter& p) {
        QPen pen(tint, 1.8);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
        pen.setWidthF(2.2);
        p.setPen(pen);
        p.drawLine(QPointF(10, 10), QPointF(14, 14));
    });
}

// Each 80 ms tick turns the arc by 30 degrees, so one full turn takes 12 ticks, or 960 ms.
Spinner::Spinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(16, 16);
    timer_.setInterval(80);
    connect(&timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

void Spinner::startAnimation() {
    // Starting only when inactive keeps repeated calls from updateControls from restarting the
    // timer's interval.
    if (!timer_.isActive()) timer_.start();
    update();
}

void Spinner::stopAnimation() {
    timer_.stop();
    update();
}

void Spinner::paintEvent(QPaintEvent*) {
    // While stopped nothing is drawn, so the widget keeps its 16 by 16 space in the button row but
    // stays blank.
    if (!timer_.isActive()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(secondaryLabelColour(), 2.0);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Qt measures arc angles in sixteenths of a degree. A growing angle_ with a negative start
    // turns the arc clockwise, and 270 degrees leaves a 90 degree gap.
    p.drawArc(QRectF(2, 2, 12, 12), -angle_ * 16, 270 * 16);
}

}  // namespace qlwindow
