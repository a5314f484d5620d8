// A local HTTPS server for transfer tests: a private test authority and a
// certificate for 127.0.0.1 made with openssl, and tests/support/
// https_test_server.py run by Debian's python3 on a free port. Nothing leaves
// the machine.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zelkor::test {

// The test authority and the server's key pair, made once per test program.
struct TestCertificates {
    std::filesystem::path folder;
    std::string ca_file() const { return (folder / "ca.pem").string(); }
    std::string cert_file() const { return (folder / "server.pem").string(); }
    std::string key_file() const { return (folder / "server.key").string(); }
};

// The function-local static is built on the first call, and concurrent first callers wait for it.
// If making it throws, the static stays unbuilt and the next call tries again.
inline const TestCertificates& test_certificates() {
    static const TestCertificates certs = [] {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array, not a
        // pointer to a literal.
        char folder[] = "/tmp/zelkor_test_ca_XXXXXX";
        if (mkdtemp(folder) == nullptr) throw std::runtime_error("mkdtemp");
        TestCertificates c{folder};
        const std::string d = c.folder.string();
        // The temporary stream closes at the end of this statement, so the whole file is on disk
        // before openssl reads it as the extension file.
        std::ofstream(c.folder / "ext.cnf") << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n";
        // Three steps joined by &&: a self-signed authority, a key and signing request for the
        // server, then the authority's signature on that request. A failing step stops the chain
        // and gives the non-zero status tested below.
        const std::string cmd =
            "cd '" + d +
            "' && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key "
            "-out ca.pem -days 3 -subj /CN=ZelkorTestAuthority -addext basicConstraints=critical,CA:TRUE "
            "-addext keyUsage=critical,keyCertSign,cRLSign >/dev/null 2>&1 && "
            "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out "
            "server.csr -subj /CN=127.0.0.1 >/dev/null 2>&1 && "
            "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 3 "
            "-extfile ext.cnf >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) throw std::runtime_error("openssl could not make the test certificates");
        return c;
    }();
    // The folder goes when the test program ends.
    static const struct Cleanup {
        // Its own copy of the path, so the removal does not depend on the other static still being
        // alive.
        std::filesystem::path folder;
        ~Cleanup() {
            // The error_code overload keeps a failed removal from throwing out of a destructor.
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        }
    } cleanup{certs.folder};
    return certs;
}

// Owns one server process and one scratch folder, holding the port file and the request log, for
// the object's lifetime. The constructor returns only once the port is known, so url() can be used
// straight away.
class HttpsTestServer {
  public:
    // Serves ROOT (a folder the test fills).
    explicit HttpsTestServer(std::filesystem::path root) : root_(std::move(root)) {
        // Asked for before the fork, so the certificate files exist when the server starts.
        const TestCertificates& certs = test_certificates();
        char folder[] = "/tmp/zelkor_https_XXXXXX";
        if (mkdtemp(folder) == nullptr) throw std::runtime_error("mkdtemp");
        work_ = folder;
        const std::string script = std::string(ZELKOR_SOURCE_DIR) + "/tests/support/https_test_server.py";
        const std::string port_file = (work_ / "port").string();
        log_ = work_ / "requests.log";
        std::vector<std::string> args{"/usr/bin/python3", script,  "--root",    root_.string(),
                                      "--cert",           certs.cert_file(), "--key", certs.key_file(),
                                      "--log",            log_.string(),     "--port-file", port_file};
        pid_ = fork();
        if (pid_ == 0) {
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only if execv fails. _exit skips the static destructors this child
            // inherited, which would otherwise delete the certificate folder the parent still
            // uses.
            _exit(127);
        }
        // Wait until it listens (or gives up); the port file appears whole.
        for (int i = 0; i < 600; ++i) {
            std::ifstream in(port_file);
            // The read fails while the port file is missing, and the loop goes round again.
            if (in >> port_) return;
            int status = 0;
            // With WNOHANG a running child gives 0, so a match means the server has ended and is
            // now reaped. The pid is dropped because the system may give it to another process.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                throw std::runtime_error("the test HTTPS server did not start");
            }
            // 600 rounds of 50 ms give the server about 30 seconds to start.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        throw std::runtime_error("the test HTTPS server did not listen");
    }
    ~HttpsTestServer() {
        // kill with -1 would signal every process the user may signal, so only a real child's pid
        // gets through.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            // Waiting reaps the child and makes sure it has stopped using the work folder before
            // that is removed.
            waitpid(pid_, &status, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(work_, ec);
    }
    // A copy would stop the same process and remove the same folder a second time.
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    int port() const { return port_; }
    // PATH is appended unchanged, so it must begin with a slash.
    std::string url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + path;
    }
    // "METHOD PATH USER-AGENT" per request, in arrival order.
    std::vector<std::string> requests() const {
        // The log is read afresh on each call; one that cannot be opened gives an empty list.
        std::vector<std::string> lines;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    void clear_requests() const { std::ofstream(log_, std::ios::trunc); }

  private:
    std::filesystem::path root_;
    std::filesystem::path work_;
    std::filesystem::path log_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace zelkor::test
