// The release keys and signatures against outside implementations: Python's
// cryptography package and the openssl command verify what we sign and we
// verify what they sign (r||s against DER), sha256sum agrees with our file
// hash, and an announcement written by update-sign verifies in Python.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/update/update_manifest.h"
#include "platform/crypto.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {
namespace fs = std::filesystem;
using test::Shell;
using test::sh;

// Keys, messages and signatures pass as files in a scratch folder between our functions and
// outside programs started through the shell, and their exit codes or printed text are compared
// with our own results. A public key travels as 128 hex digits (X||Y), a private key as 192
// (X||Y||d) and a signature as 128 (r||s), while openssl gets and gives DER. The signature tests
// on the fixture's own messages also change the message under a good signature and expect a
// refusal, so a verifier that accepts everything would fail. The last test takes its files from
// zelkor_cli instead of from direct calls.
std::string trim(std::string s) { return trim_ascii_space(s); }

// Debian's interpreter: a user-level python3 earlier on PATH may not see the
// Debian modules.
const char* kReleasePython = "/usr/bin/python3";

// Arguments are the public key, message and signature files. The message is read as bytes because
// its line endings are part of what was signed, while the two hex files may carry surrounding
// white space. The library's verify takes DER, so r and s are cut out of the 64 raw bytes and
// encoded first.
const char* kPyVerify = R"(
import sys
from cryptography.hazmat.primitives.asymmetric import ec, utils
from cryptography.hazmat.primitives import hashes
from cryptography.exceptions import InvalidSignature
pub = bytes.fromhex(open(sys.argv[1]).read().strip())
msg = open(sys.argv[2], 'rb').read()
sig = bytes.fromhex(open(sys.argv[3]).read().strip())
key = ec.EllipticCurvePublicNumbers(int.from_bytes(pub[:32], 'big'), int.from_bytes(pub[32:], 'big'),
                                    ec.SECP256R1()).public_key()
try:
    key.verify(utils.encode_dss_signature(int.from_bytes(sig[:32], 'big'), int.from_bytes(sig[32:], 'big')),
               msg, ec.ECDSA(hashes.SHA256()))
    print('valid')
except InvalidSignature:
    print('invalid')
    sys.exit(1)
)";

// Arguments are the message to read, then the key and signature files to write. Padding each
// number to 32 bytes keeps leading zeros, so the key text has 3 x 64 = 192 digits and can be cut
// at fixed places.
const char* kPySign = R"(
import sys
from cryptography.hazmat.primitives.asymmetric import ec, utils
from cryptography.hazmat.primitives import hashes
key = ec.generate_private_key(ec.SECP256R1())
n = key.private_numbers()
xy = n.public_numbers.x.to_bytes(32, 'big') + n.public_numbers.y.to_bytes(32, 'big')
msg = open(sys.argv[1], 'rb').read()
r, s = utils.decode_dss_signature(key.sign(msg, ec.ECDSA(hashes.SHA256())))
open(sys.argv[2], 'w').write((xy + n.private_value.to_bytes(32, 'big')).hex())
open(sys.argv[3], 'w').write((r.to_bytes(32, 'big') + s.to_bytes(32, 'big')).hex().upper() + '\r\n')
)";

class ReleasePeers : public ::testing::Test {
  protected:
    // mkdtemp replaces the X's in place, which is why the name is a writable array and not a
    // literal. The script streams are temporaries, closed at the end of their statements, so the
    // scripts are complete on disk before a test starts Python.
    void SetUp() override {
        char folder[] = "/tmp/zelkor_release_peers_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
        std::ofstream(dir_ / "verify.py") << kPyVerify;
        std::ofstream(dir_ / "sign.py") << kPySign;
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // The stream is closed when the statement ends, so a command started next sees the whole file.
    // An existing file of that name is replaced, which the tests use to swap the message under a
    // signature.
    void put(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    fs::path dir_;
};

TEST_F(ReleasePeers, PythonAndWeVerifyEachOther) {
    std::string priv, pub;
    ASSERT_TRUE(generate_release_key_pair(priv, pub));
    const std::string msg = "{\"version\": \"1.0.0\"}\n";
    std::string sig;
    ASSERT_TRUE(sign_release_digest(msg, priv, sig));
    put("pub", pub);
    put("msg", msg);
    put("sig", sig);
    Shell r = sh(std::string(kReleasePython) + " " + path("verify.py") + " " + path("pub") + " " + path("msg") + " " +
                 path("sig"));
    EXPECT_EQ(r.code, 0) << r.out;
    // One extra space changes the digest, so the signature made before must now be refused.
    put("msg", msg + " ");
    r = sh(std::string(kReleasePython) + " " + path("verify.py") + " " + path("pub") + " " + path("msg") + " " +
           path("sig"));
    EXPECT_EQ(r.code, 1) << r.out;

    // Python signs (its signature upper case with CRLF); we verify, and we sign
    // with its private key in our text form.
    put("msg", msg);
    r = sh(std::string(kReleasePython) + " " + path("sign.py") + " " + path("msg") + " " + path("pypriv") + " " +
           path("pysig"));
    ASSERT_EQ(r.code, 0) << r.out;
    const std::string pypriv = test::slurp(dir_ / "pypriv");
    const std::string pysig = test::slurp(dir_ / "pysig");
    // The first 128 of the 192 digits are X||Y, the public half. The signature text goes in as
    // read, so the verifier itself has to cope with upper case and the line end.
    EXPECT_TRUE(verify_ecdsa_p256(msg, pysig, pypriv.substr(0, 128)));
    EXPECT_FALSE(verify_ecdsa_p256(msg + "x", pysig, pypriv.substr(0, 128)));
    std::string oursig;
    ASSERT_TRUE(sign_release_digest(msg, pypriv, oursig));
    // The pub file still holds our own key from the first half, so it must be replaced before the
    // script can check a signature made with Python's key.
    put("pub", pypriv.substr(0, 128));
    put("sig", oursig);
    r = sh(std::string(kReleasePython) + " " + path("verify.py") + " " + path("pub") + " " + path("msg") + " " +
           path("sig"));
    EXPECT_EQ(r.code, 0) << r.out;
}

TEST_F(ReleasePeers, OpensslAndWeVerifyEachOther) {
    // Our signature in DER, checked by openssl dgst against our key as a
    // SubjectPublicKeyInfo.
    std::string priv, pub;
    ASSERT_TRUE(generate_release_key_pair(priv, pub));
    const std::string msg = "announcement bytes\r\n";
    std::string sig;
    ASSERT_TRUE(sign_release_digest(msg, priv, sig));
    std::vector<std::uint8_t> raw;
    ASSERT_TRUE(hex_decode_exact(sig, 64, raw));
    platform::P256Signature rs{};
    std::copy(raw.begin(), raw.end(), rs.begin());
    std::string der;
    ASSERT_TRUE(platform::p256_signature_to_der(rs, der));
    std::vector<std::uint8_t> spki;
    // The prefix is 27 bytes, ending in the 04 that marks an uncompressed point, and X||Y adds 64,
    // which gives the 91 bytes asked for.
    ASSERT_TRUE(hex_decode_exact("3059301306072a8648ce3d020106082a8648ce3d03010703420004" + pub, 91, spki));
    put("pub.der", std::string(spki.begin(), spki.end()));
    put("sig.der", der);
    put("msg", msg);
    Shell r = sh("openssl dgst -sha256 -verify " + path("pub.der") + " -keyform DER -signature " + path("sig.der") +
                 " " + path("msg"));
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(trim(r.out), "Verified OK");
    put("msg", msg.substr(1));
    r = sh("openssl dgst -sha256 -verify " + path("pub.der") + " -keyform DER -signature " + path("sig.der") + " " +
           path("msg"));
    EXPECT_NE(r.code, 0);

    // openssl signs; we read its DER and its public key and verify.
    put("msg", msg);
    ASSERT_EQ(sh("openssl ecparam -name prime256v1 -genkey -noout -out " + path("k.pem")).code, 0);
    ASSERT_EQ(sh("openssl dgst -sha256 -sign " + path("k.pem") + " -out " + path("osig.der") + " " + path("msg")).code,
              0);
    ASSERT_EQ(sh("openssl ec -in " + path("k.pem") + " -pubout -outform DER -out " + path("opub.der")).code, 0);
    const std::string opub = test::slurp(dir_ / "opub.der");
    ASSERT_EQ(opub.size(), 91u);
    // The same layout read backwards: skipping the 27 bytes of header leaves the 64 bytes of X||Y.
    // The size check above keeps this read inside the string.
    const std::string xy = hex_encode(reinterpret_cast<const std::uint8_t*>(opub.data()) + 27, 64);
    platform::P256Signature ors{};
    // DER integers vary in length, so they have to come back as fixed 32-byte halves before the
    // hex form can be compared with ours.
    ASSERT_TRUE(platform::p256_signature_from_der(test::slurp(dir_ / "osig.der"), ors));
    EXPECT_TRUE(verify_ecdsa_p256(msg, hex_encode(ors.data(), ors.size()), xy));
    EXPECT_FALSE(verify_ecdsa_p256(msg + "\n", hex_encode(ors.data(), ors.size()), xy));
}

TEST_F(ReleasePeers, Sha256sumAgrees) {
    std::string body;
    // 7919 is odd, so the low byte runs through all 256 values in every 256 steps. The largest
    // product, 199999 * 7919, is about 1.58e9 and still fits a 32-bit int.
    for (int i = 0; i < 200000; ++i) body += static_cast<char>((i * 7919) & 0xff);
    for (const std::string& content : {std::string(), std::string("x"), body}) {
        put("f", content);
        const Shell r = sh("sha256sum " + path("f"));
        ASSERT_EQ(r.code, 0);
        std::string ours;
        ASSERT_TRUE(sha256_file(path("f"), ours));
        // sha256sum prints 64 hex digits and then the file name, so the name is cut off.
        EXPECT_EQ(r.out.substr(0, 64), ours);
    }
}

TEST_F(ReleasePeers, SignedAnnouncementVerifiesInPython) {
    ASSERT_EQ(test::run_cli_in(dir_, {"update-keygen", "--private-out", "priv", "--public-out", "pub"}).code, 0);
    put("zelkor-1.2.3-setup.run", "z");
    const test::Run s = test::run_cli_in(dir_, {"update-sign", "--installer", "zelkor-1.2.3-setup.run", "--version",
                                                "1.2.3", "--url", "https://example.test/zelkor-1.2.3-setup.run",
                                                "--key", "priv", "--out", "rel"});
    ASSERT_EQ(s.code, 0) << s.err;
    const Shell sum = sh("sha256sum " + path("zelkor-1.2.3-setup.run"));
    // The digest in the announcement must be that of the installer file, and the check below shows
    // that the signature covers latest.json byte for byte as it was written.
    EXPECT_NE(test::slurp(dir_ / "rel/latest.json").find("\"sha256\": \"" + sum.out.substr(0, 64) + "\""),
              std::string::npos);
    const Shell r = sh(std::string(kReleasePython) + " " + path("verify.py") + " " + path("pub") + " " +
                       path("rel/latest.json") + " " + path("rel/latest.json.sig"));
    EXPECT_EQ(r.code, 0) << r.out;
}

}  // namespace
}  // namespace zelkor
