/*
 * Makes random identifiers and local-time stamps for the installer. randomUuid draws 16 bytes from
 * OpenSSL's RAND_bytes, sets the version 4 and variant bits and prints the bytes as uppercase hex
 * in the 8-4-4-4-12 layout. timestamp prints local time down to milliseconds and appends the first
 * six hex characters of a fresh UUID, so two stamps made within the same millisecond will still
 * almost surely differ.
 */
#include "qlinstall/install_error.hpp"
#include "qlinstall/system.hpp"

#include <openssl/rand.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace qlinstall {

std::string randomUuid() {
    unsigned char b[16];
    if (RAND_bytes(b, sizeof b) != 1) throw std::runtime_error("RAND_bytes: keine Zufallszahlen");
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    // The 32 hex digits, 4 hyphens and the terminating NUL need 37 bytes.
    char text[37];
    std::snprintf(text, sizeof text,
                  "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

std::string timestamp() {
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
    // Whole seconds go to localtime_r and the remainder of the same millisecond count becomes the
    // fraction, so both parts come from one clock reading.
    const std::time_t seconds = static_cast<std::time_t>(ms.count() / 1000);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) throw std::runtime_error("localtime_r");
    char text[96];
    // Gives YYYYMMDD-HHMMSS-mmm: tm_year counts from 1900 and tm_mon from 0, hence the
    // corrections.
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d-%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(ms.count() % 1000));
    return std::string(text) + "-" + randomUuid().substr(0, 6);
}

}  // namespace qlinstall
