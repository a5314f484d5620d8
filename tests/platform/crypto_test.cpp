// SHA-256 and P-256 through OpenSSL: known digests, sign and verify round
// trips, refused keys and signatures, and the DER form.
#include "platform/crypto.h"

#include <gtest/gtest.h>

#include <string>

namespace zelkor::platform {
namespace {

std::string hex(const std::uint8_t* p, std::size_t n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

TEST(Crypto, Sha256KnownAnswersAndPieces) {
    Sha256Digest d{};
    ASSERT_TRUE(sha256_digest("abc", d));
    EXPECT_EQ(hex(d.data(), 32), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const std::string m = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    Sha256 h;
    for (char c : m) ASSERT_TRUE(h.update(&c, 1));
    ASSERT_TRUE(h.finish(d));
    EXPECT_EQ(hex(d.data(), 32), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_FALSE(h.finish(d));  // once only
    EXPECT_FALSE(h.update("x", 1));
}

TEST(Crypto, SignVerifyRoundTripAndRefusals) {
    P256PrivateKey key{};
    ASSERT_TRUE(p256_generate(key));
    P256PublicKey pub{};
    std::copy(key.begin(), key.begin() + 64, pub.begin());
    EXPECT_TRUE(p256_public_key_valid(pub));
    Sha256Digest digest{};
    ASSERT_TRUE(sha256_digest("message", digest));
    P256Signature sig{};
    ASSERT_TRUE(p256_sign_digest(digest, key, sig));
    EXPECT_TRUE(p256_verify_digest(digest, pub, sig));

    Sha256Digest other = digest;
    other[0] ^= 1;
    EXPECT_FALSE(p256_verify_digest(other, pub, sig));
    P256Signature bad = sig;
    bad[63] ^= 1;
    EXPECT_FALSE(p256_verify_digest(digest, pub, bad));
    P256PublicKey zero{};
    EXPECT_FALSE(p256_verify_digest(digest, zero, sig));
    EXPECT_FALSE(p256_public_key_valid(zero));
    P256PublicKey off = pub;
    off[63] ^= 1;  // Y changed: not on the curve
    EXPECT_FALSE(p256_public_key_valid(off));
    EXPECT_FALSE(p256_verify_digest(digest, off, sig));
    P256Signature r0 = sig;
    std::fill(r0.begin(), r0.begin() + 32, 0);
    EXPECT_FALSE(p256_verify_digest(digest, pub, r0));
    P256Signature s0 = sig;
    std::fill(s0.begin() + 32, s0.end(), 0);
    EXPECT_FALSE(p256_verify_digest(digest, pub, s0));
    // s replaced by n - s is the other valid signature of the same digest; an s
    // of n itself is out of range.
    P256Signature n_s = sig;
    const std::uint8_t n[32] = {0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff,
                                0xff, 0xff, 0xff, 0xff, 0xff, 0xbc, 0xe6, 0xfa, 0xad, 0xa7, 0x17,
                                0x9e, 0x84, 0xf3, 0xb9, 0xca, 0xc2, 0xfc, 0x63, 0x25, 0x51};
    std::copy(n, n + 32, n_s.begin() + 32);
    EXPECT_FALSE(p256_verify_digest(digest, pub, n_s));

    // A private key whose public half belongs to another key is refused.
    P256PrivateKey other_key{};
    ASSERT_TRUE(p256_generate(other_key));
    P256PrivateKey mixed = key;
    std::copy(other_key.begin(), other_key.begin() + 64, mixed.begin());
    P256Signature untouched{};
    EXPECT_FALSE(p256_sign_digest(digest, mixed, untouched));
    EXPECT_EQ(untouched, P256Signature{});
}

TEST(Crypto, DerRoundTripIsStrict) {
    P256PrivateKey key{};
    ASSERT_TRUE(p256_generate(key));
    Sha256Digest digest{};
    ASSERT_TRUE(sha256_digest("der", digest));
    P256Signature sig{};
    ASSERT_TRUE(p256_sign_digest(digest, key, sig));
    std::string der;
    ASSERT_TRUE(p256_signature_to_der(sig, der));
    EXPECT_EQ(static_cast<unsigned char>(der[0]), 0x30);
    P256Signature back{};
    ASSERT_TRUE(p256_signature_from_der(der, back));
    EXPECT_EQ(back, sig);

    // Small r and s: leading zero bytes are dropped in DER, padded back here.
    P256Signature small{};
    small[31] = 1;
    small[63] = 0x80;  // needs a 0x00 sign byte in DER
    ASSERT_TRUE(p256_signature_to_der(small, der));
    EXPECT_EQ(der, std::string("\x30\x07\x02\x01\x01\x02\x02\x00\x80", 9));
    ASSERT_TRUE(p256_signature_from_der(der, back));
    EXPECT_EQ(back, small);

    const std::string refused[] = {
        std::string("\x30\x07\x02\x01\x01\x02\x02\x00\x80\x00", 10),  // trailing byte
        std::string("\x30\x08\x02\x02\x00\x01\x02\x02\x00\x80", 10),  // r not minimal
        std::string("\x30\x06\x02\x01\x00\x02\x01\x01", 8),           // r = 0
        std::string("\x30\x06\x02\x01\x01\x02\x01\xff", 8),           // s negative
        std::string("\x30\x07\x02\x01\x01\x02\x02\x00", 8),           // cut short
        std::string(),
        std::string("\x30\x26\x02\x21\x01") + std::string(32, '\x01') + std::string("\x02\x01\x01", 3),  // r of 33 bytes
    };
    for (const std::string& d : refused) {
        P256Signature out{};
        EXPECT_FALSE(p256_signature_from_der(d, out));
        EXPECT_EQ(out, P256Signature{});
    }
}

TEST(Crypto, WipeClears) {
    char buf[16];
    for (char& c : buf) c = 'k';
    secure_wipe(buf, sizeof buf);
    for (char c : buf) EXPECT_EQ(c, 0);
    secure_wipe(nullptr, 5);  // harmless
}

}  // namespace
}  // namespace zelkor::platform
