#pragma once

#include <string>

namespace qlinstall {

// Modal alerts of dialog mode. Returns true when the alert ends with its first button.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual bool alert(const std::string& title, const std::string& text,
                       bool installButton = false) = 0;
};

}  // namespace qlinstall
