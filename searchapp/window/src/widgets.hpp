#pragma once

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <string>

#include "qlwindow/spinner.hpp"

namespace qlwindow {

// The fixed colours of the dark appearance.
QColor systemBlue();
QColor systemRed();
QColor labelColour();
QColor secondaryLabelColour();
QColor tertiaryLabelColour();

QString qt(const std::string& text);
// The text for a label of one line: line breaks, tabs and the other control characters
// (C0, DEL, C1, and the Unicode line and paragraph separators) become spaces.
QString oneLine(const std::string& text);
// Sets the colour a label, field or button draws its text in.
void setTextColour(QWidget* widget, const QColor& colour);
// A tooltip that shows the text as it is, markup included.
QString plainTooltip(const QString& text);

// A wrapping label showing its text literally, in the system font of that pixel size.
QLabel* QLLabel(const std::string& text, int size, const QColor& colour);
// A push button 32 high.
QPushButton* button(const std::string& title);
// A list with one column of two-line cells, 48 high, no header, single selection.
QListView* placeTable(const char* identifier);
// The list's own scrolling: scroll bar only when needed, a framed border.
QListView* scrollForTable(QListView* table);

// The building icon of the header and the magnifying glass of the search button.
QIcon buildingIcon(const QColor& tint, int size);
QIcon magnifyingGlassIcon(const QColor& tint, int size);

}  // namespace qlwindow
