/*
 * Looks up a string-table text by offset; offsets outside the table give the empty text.
 */
#include "ql/dataset.hpp"

namespace ql {

const char* Dataset::str(uint32_t offset) const {
    static const char kEmpty[] = "";
    return offset < strings.size() ? strings.data() + offset : kEmpty;
}

}  // namespace ql
