// Fuzz target of the update announcement verifier (libFuzzer). Every input is
// judged as an announcement with a signature made for it (so the parser is
// reached), as an unsigned announcement, and as a signature, key and version
// text; nothing may crash or throw, only a correctly signed input gets past the
// signature, and a parsed manifest keeps its stated rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/update/update_manifest.h"

namespace {

struct Keys {
    std::string priv;
    std::string pub;
};

const Keys& keys() {
    static const Keys k = [] {
        Keys out;
        if (!zelkor::generate_release_key_pair(out.priv, out.pub)) std::abort();
        return out;
    }();
    return k;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelkor;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string sig;
    if (!sign_release_digest(input, keys().priv, sig)) std::abort();
    const UpdateCheckResult signed_result = evaluate(input, sig, keys().pub, "0.2.12", size % 2 == 0);
    if (signed_result.verdict != UpdateVerdict::Invalid) {
        VersionTriple v;
        if (!parse_version(signed_result.manifest.version, v)) std::abort();
        if (signed_result.manifest.sha256.size() != 64 || signed_result.manifest.url.empty()) std::abort();
    }
    // The same bytes with a signature of other bytes never pass.
    if (evaluate(input + " ", sig, keys().pub, "0.0.0", true).verdict != UpdateVerdict::Invalid) std::abort();
    // The input as the other texts.
    evaluate("{}", input, input, input, false);
    VersionTriple v;
    parse_version(input, v);
    return 0;
}
