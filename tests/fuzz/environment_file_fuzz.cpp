// The environment.d file writer's escaping, on the input as a search path value. Oracles: the
// installer's own reader gets the value back; systemd's environment generator (where it is
// installed) reads the file to the same value; only values with control characters or bytes
// outside printable ASCII may be refused.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_files.hpp"
#include "installer/generator_output.hpp"
#include "qlinstall/environment_file.hpp"
#include "qlinstall/install_error.hpp"

namespace {

bool printableAscii(const std::string& value) {
    for (const char c : value) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
            return false;
        }
    }
    return true;
}

// What systemd makes of the file, or nothing when its generator is not installed.
std::optional<std::string> generatorReads(const std::string& text) {
    static const bool present = std::filesystem::exists(qltest::kEnvironmentGenerator);
    if (!present) return std::nullopt;
    proc::Captured captured;
    std::string error;
    if (!qltest::runGenerator(qlfuzz::scratch() / "home", text, &captured, &error)) {
        qlfuzz::fail(error.c_str());
    }
    if (!captured.status.success()) qlfuzz::fail("the generator failed on the file");
    // systemd leaves an empty variable out; the installer's search path is never empty.
    return qltest::generatedValue(captured.standardOutput).value_or("");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const std::string value(reinterpret_cast<const char*>(data), size);
    std::string text;
    try {
        text = qlinstall::environmentFileText(value);
    } catch (const qlinstall::InstallError&) {
        if (printableAscii(value)) qlfuzz::fail("a printable value was refused");
        return 0;
    }
    if (text.find('\n') != text.size() - 1) qlfuzz::fail("the file is not one line");
    if (qlinstall::searchPathFromEnvironmentFile(text) != value) {
        qlfuzz::fail("the installer reads back another value");
    }
    const std::optional<std::string> generated = generatorReads(text);
    if (generated && *generated != value) qlfuzz::fail("systemd reads back another value");
    return 0;
}
