// File entry points of the native format: whole-file load into fresh objects,
// the whole-model save, and the safe write through the platform's atomic file
// writer.
#include "core/persist/native_file.h"

#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "core/document/model_bounds.h"
#include "core/foundation/reserve_large.h"
#include "core/persist/mesh_block.h"
#include "core/persist/number_text.h"
#include "platform/files.h"
#include "platform/memory.h"

namespace zelkor {

std::string open_failure_message(const platform::ReadFailure& failure) {
    switch (failure.problem) {
        case platform::ReadProblem::not_a_file:
            if (failure.kind == platform::FileKind::other) {
                return "This is not a model file: it is not a regular file.";
            }
            return "This is not a model file: it is " +
                   std::string(platform::file_kind_text(failure.kind)) + ".";
        case platform::ReadProblem::permission:
            return std::string(kPermissionDeniedMessage);
        case platform::ReadProblem::failed:
            if (failure.error_number != 0) {
                return "The file could not be read: " + std::string(std::strerror(failure.error_number)) + ".";
            }
            break;
        case platform::ReadProblem::none:
        case platform::ReadProblem::missing:
        case platform::ReadProblem::too_large:
            break;
    }
    return std::string(kCannotOpenMessage);
}

bool load_native_model(LoadedModel& model, std::string_view path, bool copy_to_root) {
    model.message.clear();
    model.notes.clear();
    try {
        Document document;
        MaterialLibrary materials;
        Mesh mesh;
        if (!read_native_model_file(path, document, materials, mesh, &model.message, false)) {
            return false;
        }
        model.document = std::move(document);
        model.materials = std::move(materials);
        model.mesh = std::move(mesh);
        if (copy_to_root) {
            Mesh& root_mesh = model.document.root()->mesh;
            root_mesh.reserve_like(model.mesh);
            root_mesh = model.mesh;
        }
        model.notes = read_repair_notes();
        model.path.assign(path);
        model.state = 0;
        return true;
    } catch (const std::bad_alloc&) {
        model.message.assign(kOutOfMemoryMessage);
        return false;
    }
}

bool read_native_model_file(std::string_view path, Document& document, MaterialLibrary& materials,
                            Mesh& model_mesh, std::string* message, bool copy_to_root) {
    read_failure_message().clear();
    const bool ok = read_native_file(path, document, materials, model_mesh, copy_to_root);
    if (!ok && message != nullptr) {
        const std::string& why = read_failure_message();
        if (why.empty()) {
            message->assign(kNothingToLoadMessage);
        } else {
            *message = why;
        }
    }
    read_failure_message().clear();
    return ok;
}

namespace {

// Reads the file into TEXT piece by piece, testing the header on the first
// bytes and every piece with the text screen as it arrives, so a file that is
// not a model, or holds a NUL byte or an over-long line, is refused after the
// piece that shows it, not after the whole file has been read.
bool read_screened_text(const std::filesystem::path& path, std::string& text) {
    platform::ReadableFile file;
    if (!file.open(path)) return record_read_failure(open_failure_message(file.failure()));
    text.reserve(file.size());
    // A large model's text fills fresh memory: on huge pages that is a few dozen faults instead
    // of one every 4 KiB, which the reading thread pays before the parse can start.
    platform::advise_huge_pages(text.data(), text.capacity());
    std::vector<char> piece(std::size_t{1} << 20);
    ModelTextScreen screen;
    bool header_checked = false;
    for (;;) {
        const std::int64_t n = file.read(piece.data(), piece.size(), path);
        if (n < 0) return record_read_failure(open_failure_message(file.failure()));
        if (n == 0) break;
        const std::size_t before = text.size();
        text.append(piece.data(), static_cast<std::size_t>(n));
        if (!header_checked && text.size() >= 6) {
            if (!check_model_header(text)) return false;
            header_checked = true;
        }
        if (!screen.check(std::string_view(text).substr(before))) return false;
    }
    return text.empty() || header_checked || check_model_header(text);
}

}  // namespace

bool read_native_file(std::string_view path, Document& document, MaterialLibrary& materials,
                      Mesh& model_mesh, bool copy_to_root) {
    std::string text;
    try {
        if (path.empty() || path.find('\0') != std::string_view::npos) {
            return record_read_failure(kCannotOpenMessage);
        }
        if (!read_screened_text(std::filesystem::path(std::string(path)), text)) return false;
    } catch (const std::bad_alloc&) {
        return record_read_failure(kOutOfMemoryMessage);
    } catch (const std::length_error&) {
        return record_read_failure(kOutOfMemoryMessage);
    }
    return parse_native_model(std::move(text), kNativeReadWindow, document, materials, model_mesh,
                              copy_to_root, true);
}

std::uint64_t append_model_mesh_block(std::string& text, const Mesh& mesh) {
    const std::uint64_t estimate =
        28 * mesh.faces().size() + 36 * mesh.vertices().size() + 8 * mesh.edges().size();
    // On huge pages: the blocks are appended one after another by one thread, and a fault
    // every 4 KiB of a text of a hundred megabytes would cost that thread more than the copies.
    reserve_large(text, text.size() + std::max<std::uint64_t>(65536, estimate));
    std::uint64_t non_finite = 0;
    NumberWriter w{&text, &non_finite};
    write_mesh_block(w, mesh);
    append_text(w, "ENDZELKOR\n");
    return non_finite;
}

std::string non_finite_save_message(std::uint64_t count) {
    return "the model holds " + std::to_string(count) +
           (count == 1 ? " number that is" : " numbers that are") +
           " not finite (NaN or infinite), which no reader takes back; nothing was written";
}

std::string out_of_bounds_save_message(std::string_view fault) {
    // A value past its own range would be read back as another; one past the model's bound
    // would not be read at all.
    if (fault.find(" lies outside its range") != std::string_view::npos) {
        return std::string(fault) + "; nothing was written";
    }
    return std::string(fault) + ", which no reader takes back; nothing was written";
}

bool StagedFileWrite::stage(std::string_view path, std::string_view bytes) {
    if (!begin(path)) return false;
    write(bytes);
    return finish();
}

bool StagedFileWrite::begin(std::string_view path) {
    writer_.reset();
    error_.clear();
    if (path.empty() || path.find('\0') != std::string_view::npos) {
        error_ = "no usable file name";
        return false;
    }
    writer_.emplace(std::string(path));
    return writer_->good();
}

void StagedFileWrite::write(std::string_view bytes) {
    if (writer_) writer_->write(bytes);
}

bool StagedFileWrite::finish() { return writer_ && writer_->sync(); }

void StagedFileWrite::abandon(std::string reason) {
    writer_.reset();
    error_ = std::move(reason);
}

bool StagedFileWrite::commit(std::string* error) {
    platform::WriteResult r;
    if (writer_) {
        r = writer_->commit();
    } else {
        r.error = error_.empty() ? "nothing was staged" : error_;
    }
    if (!r.ok && error != nullptr) *error = r.error;
    return r.ok;
}

bool write_file_safely(std::string_view path, std::string_view bytes, std::string* error) {
    StagedFileWrite write;
    write.stage(path, bytes);
    return write.commit(error);
}

bool stage_native_model(StagedFileWrite& write, std::string_view path, const Document& document,
                        const MaterialLibrary& materials, const Mesh* mesh, std::string* error) {
    const auto fail = [&](std::string reason) {
        if (error != nullptr) *error = reason;
        write.abandon(std::move(reason));
        return false;
    };
    const auto failed_write = [&] {
        std::string why;
        write.commit(&why);  // the writer's reason; the temporary file goes with it
        return fail(why);
    };
    try {
        const Mesh& model = mesh != nullptr ? *mesh : document.root()->mesh;
        const std::string bound = model_bound_fault(document, materials, &model);
        if (!write.begin(path)) return failed_write();
        const std::function<void(std::string_view)> sink = [&write](std::string_view piece) {
            write.write(piece);
        };
        std::string text;
        std::uint64_t non_finite = write_native_sections(text, document, materials);
        NumberWriter w{&text, &non_finite, &sink};
        write_mesh_block(w, model);
        append_text(w, "ENDZELKOR\n");
        sink(text);
        if (non_finite != 0) return fail(non_finite_save_message(non_finite));
        if (!bound.empty()) return fail(out_of_bounds_save_message(bound));
    } catch (const std::exception&) {
        return fail("out of memory while the file text was made");
    }
    return write.finish() || failed_write();
}

bool make_native_model_text(const Document& document, const MaterialLibrary& materials,
                            const Mesh* mesh, std::string& text, std::string* error) {
    try {
        const Mesh& model = mesh != nullptr ? *mesh : document.root()->mesh;
        text.clear();
        const std::string bound = model_bound_fault(document, materials, &model);
        // A number that is not finite keeps the count's sentence; one past the bound names it.
        std::uint64_t non_finite = write_native_sections(text, document, materials);
        non_finite += append_model_mesh_block(text, model);
        if (non_finite != 0 || !bound.empty()) {
            std::string().swap(text);
            if (error != nullptr) {
                *error = non_finite != 0 ? non_finite_save_message(non_finite)
                                         : out_of_bounds_save_message(bound);
            }
            return false;
        }
        return true;
    } catch (const std::exception&) {
        std::string().swap(text);
        if (error != nullptr) *error = "out of memory while the file text was made";
        return false;
    }
}

bool save_native_model(std::string_view path, const Document& document,
                       const MaterialLibrary& materials, const Mesh* mesh, std::string* error) {
    std::string text;
    // A text that could not be made (no memory, a number that is not finite) writes nothing.
    return make_native_model_text(document, materials, mesh, text, error) &&
           write_file_safely(path, text, error);
}

bool LoadedModel::save_to(std::string_view path, std::string* error) {
    try {
        document.root()->mesh = mesh;
    } catch (const std::exception&) {
        if (error != nullptr) *error = "out of memory while the model was copied";
        return false;
    }
    if (!save_native_model(path, document, materials, &mesh, error)) return false;
    this->path.assign(path);
    state = 0;
    return true;
}

}  // namespace zelkor
