// SHA-256 and ECDSA over the P-256 curve (OpenSSL 3). Keys and signatures are
// raw fixed-width big-endian byte strings: a public key is X||Y (64 bytes), a
// private key X||Y||d (96 bytes), a signature r||s (64 bytes); DER is only the
// form OpenSSL and other tools exchange. Every buffer that held private key
// bytes is wiped before it is freed. No state is kept: any thread may call.
// Cost: hashing is linear in the input; a signature or check costs one scalar
// multiplication or two.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelkor::platform {

using Sha256Digest = std::array<std::uint8_t, 32>;
using P256PublicKey = std::array<std::uint8_t, 64>;    // X || Y
using P256PrivateKey = std::array<std::uint8_t, 96>;   // X || Y || d
using P256Signature = std::array<std::uint8_t, 64>;    // r || s

// Overwrites SIZE bytes at DATA with zeros in a way the compiler keeps.
void secure_wipe(void* data, std::size_t size);

// An incremental SHA-256. A failure of the library makes good() false and
// finish() refuse.
class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    bool good() const { return ctx_ != nullptr && ok_; }
    bool update(const void* data, std::size_t size);
    // Writes the digest; the hasher cannot be fed afterwards.
    bool finish(Sha256Digest& out);

  private:
    void* ctx_ = nullptr;
    bool ok_ = true;
    bool finished_ = false;
};

// SHA-256 of DATA in one call.
bool sha256_digest(std::string_view data, Sha256Digest& out);

// A fresh key pair from the system's random source: X||Y||d.
bool p256_generate(P256PrivateKey& out);

// The signature of a 32-byte DIGEST by KEY (whose X||Y must be the public half
// of its d: a mismatched or invalid key is refused).
bool p256_sign_digest(const Sha256Digest& digest, const P256PrivateKey& key, P256Signature& out);

// True only when SIGNATURE is KEY's signature of DIGEST. A key that is all
// zeros or not a point of the curve, and an r or s of zero, never verify.
bool p256_verify_digest(const Sha256Digest& digest, const P256PublicKey& key,
                        const P256Signature& signature);

// True when X||Y is a point of the curve (not the point at infinity).
bool p256_public_key_valid(const P256PublicKey& key);

// r||s to the DER form (SEQUENCE of two INTEGERs) and back. The reader takes
// strict DER only: nothing after the sequence, r and s between 1 and 32 bytes.
bool p256_signature_to_der(const P256Signature& signature, std::string& der);
bool p256_signature_from_der(std::string_view der, P256Signature& out);

}  // namespace zelkor::platform
