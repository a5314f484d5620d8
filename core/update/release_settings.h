// What a build is told about its releases: the programs' version, the release
// public key that announcements must be signed by, the built-in announcement
// address and the base address of error reports. All are build settings (CMake
// cache values); by default the key is all zeros, which verifies nothing, and both
// addresses are empty, so a plain build never contacts anyone by itself.
#pragma once
#include <string>

namespace zelkor {

// The version the programs report (the console's --version, the window's About
// text) and compare announcements with ("0.2.12").
extern const char kAppVersion[];
// 128 lower-case hex digits: X||Y of the release key.
extern const char kReleasePublicKeyHex[];
// https address of latest.json, or empty.
extern const char kBuiltinAnnouncementUrl[];
// https address (no path) that error reports are posted below, or empty.
extern const char kErrorReportBaseUrl[];

std::string release_public_key_hex();

}  // namespace zelkor
