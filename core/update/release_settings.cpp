/*
 * Turns the build's preprocessor settings into the constants the programs link against; a missing
 * key or version stops the compile, while the two addresses may be left out.
 */
#include "core/update/release_settings.h"

#ifndef ZELKOR_RELEASE_PUBLIC_KEY_HEX
#error "ZELKOR_RELEASE_PUBLIC_KEY_HEX comes from the build settings"
#endif
#ifndef ZELKOR_VERSION
#error "ZELKOR_VERSION comes from the build settings"
#endif
#ifndef ZELKOR_UPDATE_ANNOUNCEMENT_URL
#define ZELKOR_UPDATE_ANNOUNCEMENT_URL ""
#endif
#ifndef ZELKOR_ERROR_REPORT_BASE_URL
#define ZELKOR_ERROR_REPORT_BASE_URL ""
#endif

namespace zelkor {

const char kAppVersion[] = ZELKOR_VERSION;
const char kReleasePublicKeyHex[] = ZELKOR_RELEASE_PUBLIC_KEY_HEX;
const char kBuiltinAnnouncementUrl[] = ZELKOR_UPDATE_ANNOUNCEMENT_URL;
const char kErrorReportBaseUrl[] = ZELKOR_ERROR_REPORT_BASE_URL;

// 129 counts the terminating null; only the length is checked here.
static_assert(sizeof(ZELKOR_RELEASE_PUBLIC_KEY_HEX) == 129, "the release key is 128 hex digits");

std::string release_public_key_hex() { return kReleasePublicKeyHex; }

}  // namespace zelkor
