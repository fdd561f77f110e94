#pragma once

#include <filesystem>
#include <string>

namespace qlui {

// The product a language preference belongs to: 1 is the 3D product (the plug-in and its search
// app); every other value is the sibling 2D product.
using Product = int;

// <family folder>/Preferences/3d-language.txt for product 1, .../2d-language.txt otherwise.
std::filesystem::path preferencePath(Product product, const std::string& home);

// The code stored for the product, or empty when there is none or the file is unusable.
std::string readLanguage(Product product, const std::string& home);

// Replaces the product's file atomically with the code and a line feed; true only when the file
// was replaced. A code that is not one of languageCodes is refused.
bool saveLanguage(Product product, const std::string& code, const std::string& home);

// The process's interface language for the product, fixed on first use: the stored code, else
// the first system language with a code, else "en".
const std::string& currentLanguage(Product product);

// Stores the current code when the product's file does not hold a usable one yet.
void persistInitialLanguage(Product product);

}  // namespace qlui
