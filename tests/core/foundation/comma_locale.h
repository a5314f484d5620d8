// Test fixture that sets the process's global C and C++ locales to a
// comma-decimal locale and puts the previous ones back afterwards, so number
// text can be shown not to follow the process locale.
#pragma once
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>

namespace zelkor::test_support {

class CommaLocaleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_c_ = std::setlocale(LC_ALL, nullptr);
        saved_cpp_ = std::locale();
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 not installed";
        std::locale::global(std::locale("de_DE.UTF-8"));
        active_ = true;
    }
    void TearDown() override {
        if (!active_) return;
        std::setlocale(LC_ALL, saved_c_.c_str());
        std::locale::global(saved_cpp_);
    }

  private:
    std::string saved_c_;
    std::locale saved_cpp_;
    bool active_ = false;
};

}  // namespace zelkor::test_support
