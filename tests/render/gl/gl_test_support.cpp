#include "gl_test_support.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include "core/image/image.h"
#include "core/image/png.h"

extern char** environ;

namespace zelkor::test {

std::string save_frame_png(const std::string& name, const std::vector<std::uint8_t>& bgra, int width,
                           int height) {
    const std::filesystem::path dir = ZELKOR_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(dir);
    Image img;
    img.reset(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel_at(bgra, width, x, height - 1 - y);
            const std::size_t o = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x)) * 4;
            img.pixels[o] = static_cast<std::uint8_t>(c.r);
            img.pixels[o + 1] = static_cast<std::uint8_t>(c.g);
            img.pixels[o + 2] = static_cast<std::uint8_t>(c.b);
            img.pixels[o + 3] = 255;
        }
    }
    const std::string path = (dir / (name + ".png")).string();
    write_png(path, img.width, img.height, img.pixels);
    return path;
}

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    path = std::filesystem::temp_directory_path() /
           ("zelkor-gl-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

int run_child_test(const std::string& filter, const std::vector<std::string>& env) {
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) envs.emplace_back(*e);
    for (const std::string& e : env) envs.push_back(e);
    std::vector<char*> envp;
    for (std::string& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter_arg = "--gtest_filter=" + filter;
    std::string also = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter_arg.data(), also.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zelkor::test
