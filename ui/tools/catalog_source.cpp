#include "catalog_check.hpp"

namespace qlui {

namespace {

// A C++ string literal with the exact bytes: printable ASCII as is, everything else as a
// three-digit octal escape, which cannot run into the character after it.
std::string literal(std::string_view text) {
    static constexpr char kOctal[] = "01234567";
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            out += '\\';
            out += kOctal[(byte >> 6) & 7];
            out += kOctal[(byte >> 3) & 7];
            out += kOctal[byte & 7];
        }
    }
    return out + "\"";
}

}  // namespace

std::string catalogSource(const std::vector<CatalogTexts>& rows) {
    std::string out =
        "// Generated at build time from ui/catalog by qlui_catalog_gen; edit those files.\n"
        "#include \"qlui/catalog.hpp\"\n\n"
        "namespace qlui {\n\n"
        "static_assert(catalogRows == " +
        std::to_string(rows.size()) +
        ", \"the catalogue files and qlui/catalog.hpp disagree on the row count\");\n\n"
        "const CatalogRow catalog[catalogRows] = {\n";
    for (const CatalogTexts& row : rows) {
        out += "    {";
        for (std::size_t column = 0; column < row.size(); ++column) {
            if (column > 0) out += ",\n     ";
            out += literal(row[column]);
        }
        out += "},\n";
    }
    out += "};\n\n}  // namespace qlui\n";
    return out;
}

}  // namespace qlui
