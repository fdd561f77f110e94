/*
 * Reads the launch arguments and sets the application's fixed dark look.
 */
#include "qlwindow/launch.hpp"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <algorithm>

#include "widgets.hpp"

namespace qlwindow {

bool routeModeRequested(const std::vector<std::string>& arguments) {
    // Any argument equal to "--route" counts, wherever it stands; "--route=1" does not.
    return std::find(arguments.begin(), arguments.end(), "--route") != arguments.end();
}

// Sets the Fusion style, whose drawing follows the palette, then a palette of dark greys with
// light text and the system blue for highlights and links.
void applyDarkAppearance(QApplication& application) {
    application.setStyle(QStyleFactory::create("Fusion"));
    QPalette p;
    const QColor window(30, 30, 32);
    const QColor base(40, 40, 43);
    const QColor text(235, 235, 240);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(46, 46, 50));
    p.setColor(QPalette::ToolTipBase, QColor(50, 50, 54));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, tertiaryLabelColour());
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(62, 62, 66));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, systemBlue());
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, systemBlue());
    // Disabled text, window text and button text share one light colour at low alpha, so they fade
    // into the dark background.
    const QColor disabled(235, 235, 245, 90);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Button, QColor(48, 48, 52));
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(36, 36, 38));
    application.setPalette(p);
}

}  // namespace qlwindow
