// A painting surface for tests that keeps every text run drawn on it, in order.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/paint_surface.h"

namespace zelkor::testing {

class TextRunsSurface : public gui::ImagePaintSurface {
  public:
    TextRunsSurface(int width, int height) : gui::ImagePaintSurface(width, height) {}
    std::vector<std::string> texts;

  protected:
    void on_text_run(std::string_view text, const gui::Rect&) override { texts.emplace_back(text); }
};

}  // namespace zelkor::testing
