/*
 * Stores each named property as one record whose type picks which of its four value vectors holds
 * the values; the others stay empty. The host fills whole properties through strings, ints,
 * doubles and pointer, each of which replaces any earlier record. The plug-in goes through set and
 * get, which check type and index and answer with the suite's status codes. The host-side readers
 * never fail: a missing property, wrong type or bad index gives an empty value. Once any plug-in
 * set succeeds on a property, setByPlugin stays true until the host replaces that property.
 */
#include "property_store.hpp"

namespace ofxhost {

// The count comes only from the vector that matches type, so values left in the other vectors
// would never be seen.
int PropertyStore::Property::dimension() const {
    switch (type) {
        case Type::String: return static_cast<int>(strings.size());
        case Type::Int: return static_cast<int>(ints.size());
        case Type::Double: return static_cast<int>(doubles.size());
        case Type::Pointer: return static_cast<int>(pointers.size());
    }
    // Reached only for a value outside the enum's four cases.
    return 0;
}

void PropertyStore::strings(const std::string& name, std::vector<std::string> values) {
    // Assigning a fresh Property before filling it clears the other vectors and the setByPlugin
    // flag, so a host replacement also forgets that the plug-in had declared this name.
    Property& p = values_[name] = Property{};
    p.type = Type::String;
    p.strings = std::move(values);
}

void PropertyStore::ints(const std::string& name, std::vector<int> values) {
    Property& p = values_[name] = Property{};
    p.type = Type::Int;
    p.ints = std::move(values);
}

void PropertyStore::doubles(const std::string& name, std::vector<double> values) {
    Property& p = values_[name] = Property{};
    p.type = Type::Double;
    p.doubles = std::move(values);
}

void PropertyStore::pointer(const std::string& name, void* value) {
    Property& p = values_[name] = Property{};
    p.type = Type::Pointer;
    // A pointer property set by the host always has dimension 1.
    p.pointers = {value};
}

const PropertyStore::Property* PropertyStore::findProperty(const std::string& name) const {
    auto found = values_.find(name);
    return found != values_.end() ? &found->second : nullptr;
}

bool PropertyStore::setByPlugin(const std::string& name) const {
    const Property* p = findProperty(name);
    return p != nullptr && p->setByPlugin;
}

int PropertyStore::dimension(const std::string& name) const {
    const Property* p = findProperty(name);
    return p != nullptr ? p->dimension() : 0;
}

std::string PropertyStore::string(const std::string& name, int index) const {
    const Property* p = findProperty(name);
    // A type mismatch gives an empty value, not a conversion: asking integer() of a String
    // property returns 0.
    if (p == nullptr || p->type != Type::String || index < 0 || index >= p->dimension()) return {};
    return p->strings[static_cast<std::size_t>(index)];
}

int PropertyStore::integer(const std::string& name, int index) const {
    const Property* p = findProperty(name);
    if (p == nullptr || p->type != Type::Int || index < 0 || index >= p->dimension()) return 0;
    return p->ints[static_cast<std::size_t>(index)];
}

double PropertyStore::number(const std::string& name, int index) const {
    const Property* p = findProperty(name);
    if (p == nullptr || p->type != Type::Double || index < 0 || index >= p->dimension())
        return 0.0;
    return p->doubles[static_cast<std::size_t>(index)];
}

void* PropertyStore::pointerValue(const std::string& name) const {
    const Property* p = findProperty(name);
    // Only the first pointer is returned, even if the plug-in appended more.
    if (p == nullptr || p->type != Type::Pointer || p->pointers.empty()) return nullptr;
    return p->pointers[0];
}

std::vector<std::string> PropertyStore::stringList(const std::string& name) const {
    const Property* p = findProperty(name);
    if (p == nullptr || p->type != Type::String) return {};
    return p->strings;
}

OfxStatus PropertyStore::set(const char* name, int index, Type type, const void* value,
                             bool byPlugin) {
    // A null name is reported as a bad index, not as a bad handle.
    if (name == nullptr || index < 0) return kOfxStatErrBadIndex;
    auto found = values_.find(name);
    if (found == values_.end()) {
        // A property the host does not carry yet is made on first set, of the setter's type.
        if (index != 0) return kOfxStatErrBadIndex;
        found = values_.emplace(name, Property{}).first;
        found->second.type = type;
    }
    Property& p = found->second;
    // The type fixed at creation is kept: an int set on a Double property fails with
    // kOfxStatErrValue and leaves the values unchanged.
    if (p.type != type) return kOfxStatErrValue;
    // Setting one past the end appends, as growing lists (options, page children) need.
    const int dim = p.dimension();
    // With dimension 2, index 2 appends a third value while index 3 fails; no gap can appear.
    if (index > dim) return kOfxStatErrBadIndex;
    const auto i = static_cast<std::size_t>(index);
    switch (type) {
        case Type::String: {
            // value points at a const char* and not at the characters; a null string is stored as
            // empty.
            const char* text = *static_cast<const char* const*>(value);
            if (index == dim) p.strings.emplace_back();
            p.strings[i] = text != nullptr ? text : "";
            break;
        }
        case Type::Int:
            if (index == dim) p.ints.emplace_back();
            p.ints[i] = *static_cast<const int*>(value);
            break;
        case Type::Double:
            if (index == dim) p.doubles.emplace_back();
            p.doubles[i] = *static_cast<const double*>(value);
            break;
        case Type::Pointer:
            if (index == dim) p.pointers.emplace_back();
            p.pointers[i] = *static_cast<void* const*>(value);
            break;
    }
    // The flag only ever goes from false to true, so a later host-side set with byPlugin false
    // keeps the plug-in's mark.
    p.setByPlugin = p.setByPlugin || byPlugin;
    return kOfxStatOK;
}

OfxStatus PropertyStore::get(const char* name, int index, Type type, void* value) {
    if (name == nullptr || value == nullptr) return kOfxStatErrBadHandle;
    auto found = values_.find(name);
    if (found == values_.end()) return kOfxStatErrUnknown;
    Property& p = found->second;
    if (p.type != type) return kOfxStatErrValue;
    if (index < 0 || index >= p.dimension()) return kOfxStatErrBadIndex;
    const auto i = static_cast<std::size_t>(index);
    switch (type) {
        // The pointer handed out points into the stored std::string, not a copy, so a later change
        // to that value can invalidate it.
        case Type::String: *static_cast<char**>(value) = p.strings[i].data(); break;
        case Type::Int: *static_cast<int*>(value) = p.ints[i]; break;
        case Type::Double: *static_cast<double*>(value) = p.doubles[i]; break;
        case Type::Pointer: *static_cast<void**>(value) = p.pointers[i]; break;
    }
    return kOfxStatOK;
}

OfxStatus PropertyStore::reset(const char* name) {
    // Nothing is reset: the values stay as they are, and only the name's existence decides the
    // status.
    if (name == nullptr || values_.count(name) == 0) return kOfxStatErrUnknown;
    return kOfxStatOK;
}

}  // namespace ofxhost
