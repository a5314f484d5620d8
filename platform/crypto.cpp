/*
 * Wraps OpenSSL 3 so that callers handle fixed-width byte arrays while the library works on key
 * objects and DER. Signing and verifying both rebuild a key object from the raw bytes through
 * make_key, which checks it on each call, and pass the signature through one of the two DER
 * converters. Results are built in locals and copied to the output parameter last, so a call that
 * returns false leaves the caller's value as it was.
 */
#include "platform/crypto.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <memory>
#include <vector>

namespace zelkor::platform {
namespace {

constexpr const char* kGroup = "prime256v1";

// The deleters let unique_ptr own OpenSSL objects, so that each early return below frees them with
// the matching call.
struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
struct ParamBldFree {
    void operator()(OSSL_PARAM_BLD* p) const { OSSL_PARAM_BLD_free(p); }
};
struct ParamFree {
    void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};
// Clears the number before freeing it, because the private scalar is held in one of these.
struct BnClearFree {
    void operator()(BIGNUM* p) const { BN_clear_free(p); }
};
struct SigFree {
    void operator()(ECDSA_SIG* p) const { ECDSA_SIG_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using Bn = std::unique_ptr<BIGNUM, BnClearFree>;

// ORs the bytes together without an early exit, so the loop runs over all n bytes whatever they
// hold. An empty range counts as zero.
bool all_zero(const std::uint8_t* p, std::size_t n) {
    std::uint8_t acc = 0;
    for (std::size_t i = 0; i < n; ++i) acc |= p[i];
    return acc == 0;
}

// An EC key of the P-256 group from X||Y and, when D is given, the private
// scalar. The public point is checked to lie on the curve; with a private
// scalar the pair is checked to belong together.
Pkey make_key(const std::uint8_t* xy, const std::uint8_t* d) {
    // The uncompressed point form is one tag byte followed by X and Y: 1 + 32 + 32 = 65 bytes.
    std::uint8_t point[65];
    point[0] = 0x04;  // uncompressed
    std::copy(xy, xy + 64, point + 1);
    std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree> bld(OSSL_PARAM_BLD_new());
    if (!bld) return nullptr;
    Bn priv;
    if (d != nullptr) {
        priv.reset(BN_secure_new());
        if (!priv || BN_bin2bn(d, 32, priv.get()) == nullptr) return nullptr;
    }
    // The builder keeps only pointers to what is pushed, so point and priv must stay alive until
    // OSSL_PARAM_BLD_to_param has copied them.
    if (!OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, kGroup, 0) ||
        !OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point) ||
        (priv && !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_PRIV_KEY, priv.get())))
        return nullptr;
    std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(bld.get()));
    if (!params) return nullptr;
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY* raw = nullptr;
    if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
        EVP_PKEY_fromdata(ctx.get(), &raw, d ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params.get()) <=
            0)
        return nullptr;
    Pkey key(raw);
    PkeyCtx check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    if (!check) return nullptr;
    // The public check refuses the point at infinity and points off the curve;
    // the full check adds the private range and that d * G is the public point.
    const int ok = d ? EVP_PKEY_check(check.get()) : EVP_PKEY_public_check(check.get());
    if (ok != 1) return nullptr;
    return key;
}

// Writes exactly 32 big-endian bytes, padded with zeros on the left: a 31-byte number gets one
// leading zero. Null and anything wider than 32 bytes are refused. The sign is not looked at, so a
// caller that may hold a negative number has to test for it.
bool bn_to_32(const BIGNUM* bn, std::uint8_t* out) {
    return bn != nullptr && BN_num_bytes(bn) <= 32 && BN_bn2binpad(bn, out, 32) == 32;
}

}  // namespace

void secure_wipe(void* data, std::size_t size) {
    if (data != nullptr && size > 0) OPENSSL_cleanse(data, size);
}

// On failure ctx_ stays null, which makes good() false and so update() and finish() refuse. The
// destructor still works then, since EVP_MD_CTX_free ignores null.
Sha256::Sha256() {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (ctx != nullptr && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1) {
        ctx_ = ctx;
    } else {
        EVP_MD_CTX_free(ctx);
    }
}

Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }

bool Sha256::update(const void* data, std::size_t size) {
    // Feeding a finished hasher clears ok_ for good, so good() reports the misuse from then on.
    if (!good() || finished_) return ok_ = false;
    // Returns before the data pointer is used, so an empty string_view with a null pointer is
    // accepted.
    if (size == 0) return true;
    if (EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), data, size) != 1) ok_ = false;
    return ok_;
}

bool Sha256::finish(Sha256Digest& out) {
    if (!good() || finished_) return false;
    // Set before the final call: a digest that fails cannot be tried again on the same context.
    finished_ = true;
    unsigned int len = 0;
    Sha256Digest digest{};
    if (EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), digest.data(), &len) != 1 || len != 32)
        return ok_ = false;
    out = digest;
    return true;
}

bool sha256_digest(std::string_view data, Sha256Digest& out) {
    Sha256 h;
    return h.update(data.data(), data.size()) && h.finish(out);
}

bool p256_generate(P256PrivateKey& out) {
    Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", kGroup));
    if (!key) return false;
    // Each pointer starts null so that the getter allocates the number, which the caller then
    // owns. A getter that fails leaves null, and bn_to_32 turns that into a false result.
    BIGNUM* x = nullptr;
    BIGNUM* y = nullptr;
    BIGNUM* d = nullptr;
    EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_EC_PUB_X, &x);
    EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_EC_PUB_Y, &y);
    EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &d);
    Bn bx(x), by(y), bd(d);
    P256PrivateKey k{};
    const bool ok = bn_to_32(bx.get(), k.data()) && bn_to_32(by.get(), k.data() + 32) &&
                    bn_to_32(bd.get(), k.data() + 64);
    if (ok) out = k;
    // Runs on success and failure alike, since even a partly filled copy may hold the scalar.
    secure_wipe(k.data(), k.size());
    return ok;
}

bool p256_sign_digest(const Sha256Digest& digest, const P256PrivateKey& key, P256Signature& out) {
    // The scalar starts at byte 64, after X and Y. Passing it selects the pair check in make_key.
    Pkey pkey = make_key(key.data(), key.data() + 64);
    if (!pkey) return false;
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey.get(), nullptr));
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) <= 0) return false;
    // The first call only asks for the largest possible size. The second stores the length really
    // written, which can be shorter because DER integers vary in width, so the view below uses len
    // and not der.size().
    std::size_t len = 0;
    if (EVP_PKEY_sign(ctx.get(), nullptr, &len, digest.data(), digest.size()) <= 0 || len == 0)
        return false;
    std::vector<unsigned char> der(len);
    if (EVP_PKEY_sign(ctx.get(), der.data(), &len, digest.data(), digest.size()) <= 0) return false;
    return p256_signature_from_der(
        std::string_view(reinterpret_cast<const char*>(der.data()), len), out);
}

bool p256_public_key_valid(const P256PublicKey& key) {
    return !all_zero(key.data(), key.size()) && make_key(key.data(), nullptr) != nullptr;
}

bool p256_verify_digest(const Sha256Digest& digest, const P256PublicKey& key,
                        const P256Signature& signature) {
    if (all_zero(key.data(), key.size())) return false;
    // Tested on the raw halves, r in bytes 0 to 31 and s in bytes 32 to 63, before any key is
    // built.
    if (all_zero(signature.data(), 32) || all_zero(signature.data() + 32, 32)) return false;
    Pkey pkey = make_key(key.data(), nullptr);
    if (!pkey) return false;
    std::string der;
    if (!p256_signature_to_der(signature, der)) return false;
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey.get(), nullptr));
    if (!ctx || EVP_PKEY_verify_init(ctx.get()) <= 0) return false;
    // The call returns 1 for a match, 0 for a mismatch and may return a negative number on an
    // error, so only 1 counts.
    return EVP_PKEY_verify(ctx.get(), reinterpret_cast<const unsigned char*>(der.data()), der.size(),
                           digest.data(), digest.size()) == 1;
}

bool p256_signature_to_der(const P256Signature& signature, std::string& der) {
    std::unique_ptr<ECDSA_SIG, SigFree> sig(ECDSA_SIG_new());
    BIGNUM* r = BN_bin2bn(signature.data(), 32, nullptr);
    BIGNUM* s = BN_bin2bn(signature.data() + 32, 32, nullptr);
    // A successful set0 hands r and s over to sig. On the failure path they are still owned here
    // and are freed by hand; BN_free accepts null.
    if (!sig || r == nullptr || s == nullptr || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return false;
    }
    const int len = i2d_ECDSA_SIG(sig.get(), nullptr);
    if (len <= 0) return false;
    std::string out(static_cast<std::size_t>(len), '\0');
    // The encoder moves this pointer past what it wrote, so it gets a copy rather than the
    // string's own address.
    unsigned char* p = reinterpret_cast<unsigned char*>(out.data());
    if (i2d_ECDSA_SIG(sig.get(), &p) != len) return false;
    der = std::move(out);
    return true;
}

bool p256_signature_from_der(std::string_view der, P256Signature& out) {
    // A P-256 signature needs at most 72 bytes: 2 for the sequence header and twice 2 + 33 for the
    // integers, where the 33rd byte is a zero that keeps a value with its top bit set positive.
    if (der.empty() || der.size() > 80) return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    std::unique_ptr<ECDSA_SIG, SigFree> sig(d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(der.size())));
    // The decoder leaves p just after the sequence, so any other position than the end means
    // trailing bytes.
    if (!sig || p != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) return false;
    // Strict DER: the canonical encoding of what was read is the input itself.
    const int len = i2d_ECDSA_SIG(sig.get(), nullptr);
    if (len != static_cast<int>(der.size())) return false;
    std::string again(static_cast<std::size_t>(len), '\0');
    unsigned char* q = reinterpret_cast<unsigned char*>(again.data());
    if (i2d_ECDSA_SIG(sig.get(), &q) != len || again != der) return false;
    P256Signature rs{};
    // Zero and negative values can be validly encoded in DER, so the comparison above lets them
    // through and they are refused here.
    if (BN_is_zero(ECDSA_SIG_get0_r(sig.get())) || BN_is_zero(ECDSA_SIG_get0_s(sig.get())) ||
        BN_is_negative(ECDSA_SIG_get0_r(sig.get())) || BN_is_negative(ECDSA_SIG_get0_s(sig.get())) ||
        !bn_to_32(ECDSA_SIG_get0_r(sig.get()), rs.data()) ||
        !bn_to_32(ECDSA_SIG_get0_s(sig.get()), rs.data() + 32))
        return false;
    out = rs;
    return true;
}

}  // namespace zelkor::platform
