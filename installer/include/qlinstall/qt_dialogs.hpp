#pragma once

#include "qlinstall/dialogs.hpp"

#include <memory>
#include <string>

class QMessageBox;

namespace qlinstall {

// The alert as dialog mode shows it: informational, plain text, "Installieren" and
// "Abbrechen" or the one button "OK". Needs a QApplication.
std::unique_ptr<QMessageBox> makeAlert(const std::string& title, const std::string& text,
                                       bool installButton);

class QtDialogs : public Dialogs {
public:
    bool alert(const std::string& title, const std::string& text, bool installButton) override;
};

}  // namespace qlinstall
