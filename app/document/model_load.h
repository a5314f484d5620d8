// Opening a native model on a worker thread: the window keeps painting the model it shows,
// with "Opening <name>..." in the status line, while the file is read into a model of its
// own; the read model replaces the shown one only when the read ends well. A read that
// fails, or a load dropped by closing the window, leaves the shown model as it was. While a
// load runs the window takes no edits (clicks, keys and commands wait for it), so nothing
// done meanwhile can be lost to the model that replaces it. UI thread only, except the read.
#pragma once
#include <cstdint>
#include <string>

#include "core/persist/native_file.h"
#include "platform/gui/backend.h"

namespace zelkor {

// Posted by the reading thread when it ends; WPARAM is the load's number.
inline constexpr std::uint32_t kMsgModelLoaded = 0x8C16;

// Reads the native model at PATH into MODEL as the window opens it: the console's read, then
// the headroom for edits and the inference's spatial index made on the calling thread. False,
// with the reason in MODEL.message, when the file could not be read.
bool read_model_for_window(LoadedModel& model, const std::string& path);
// Starts reading PATH on a worker (after any earlier load ended); the adoption follows on
// kMsgModelLoaded.
void open_model_file_in_background(const std::string& path);
// True while a load runs or waits to be adopted.
bool model_load_pending();
// The reading thread ended load number GENERATION: its model replaces the shown one (or the
// failure is reported); a number that is no longer current is ignored.
void finish_model_load(std::uint64_t generation);
// Waits for the running load and adopts its outcome at once.
void wait_for_model_load();
// Drops the running load: the shown model stays, the read model is thrown away when the
// read ends. Returns whether there was one.
bool abandon_model_load();
// Waits for the reading thread to end (closing the window).
void join_model_load();
// Clicks, wheel turns, keys and commands: what a load holds back.
bool is_user_input_message(std::uint32_t message);

}  // namespace zelkor
