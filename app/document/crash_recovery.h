// Getting the user's work back: after a run that ended abnormally its autosave
// copies are offered one by one at the next start ("Open" reopens one as an
// untitled, modified document; "Discard" sets it aside); before an update
// every window writes a recovery copy of its unsaved changes and its restore
// record, and after the update each record is classified to decide how it is
// reopened. UI thread only.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "app/document/recovery_files.h"
#include "app/document/restore_records.h"
#include "platform/gui/messages.h"

namespace zelkor {

// The user's answer to one recovery question.
enum class RecoveryAnswer { Open = 100, Discard = 101, Cancel = 0 };
// Asks whether to recover a copy: the window, the title "Zelkor", the
// instruction "Zelkor closed unexpectedly." and QUESTION.
using RecoveryPrompt = std::function<RecoveryAnswer(gui::WindowId window, const std::string& question)>;
// Replaces the prompt (a dialog of the platform layer); an empty one restores
// the message box with Yes (open), No (set aside) and Cancel.
void set_recovery_prompt(RecoveryPrompt prompt);
// Opens a model file into the window as the document actions do; an empty one
// restores the plain synchronous load.
void set_model_file_opener(std::function<void(const std::string& utf8_path)> opener);
// Opens a model file into the window through the opener above.
void open_model_file(const std::string& utf8_path);
// True while a recovery copy is being opened (it is no recent file).
extern bool loading_recovery_copy;

// $XDG_STATE_HOME/zelkor/restore-after-update; empty without a state folder.
std::filesystem::path restore_after_update_path();
// FOLDER/<file-safe NAME>-<pid>.zelk: unsafe bytes become '_', at most 80
// bytes without splitting a character, no trailing dots or spaces, "Untitled"
// when nothing is left.
std::filesystem::path recovery_snapshot_path(const std::filesystem::path& folder, const std::string& name,
                                             std::uint32_t pid);

// "HH:MM on D Mon YYYY" in local time; "an earlier session" when the time
// cannot be converted.
std::string recovery_time_text(std::int64_t unix_seconds);

// Offers the copies of ended runs, newest first; true when one was opened.
// ZELKOR_NO_RECOVERY set to anything but "0" switches the offer off.
bool offer_recovery(gui::WindowId window);
// After the native model at UTF8_PATH was opened: offers, as the start does, the copies of
// that file (by their markers' document) that no running session owns, so a crash copy of a
// file opened from the command line, a file manager or the Open command is not passed over.
// True when one was opened (it then replaces the file just opened, as an untitled document).
bool offer_recovery_of_file(gui::WindowId window, const std::string& utf8_path);
// Opens CANDIDATE as an untitled, modified document and replaces it by a
// fresh autosave copy (the old one is deleted only once the new one exists).
bool open_recovery_copy(gui::WindowId window, const RecoveryCandidate& candidate);
// Before an update: a recovery copy of unsaved changes and this window's
// restore record. On failure ERROR says why and nothing half-written stays.
bool write_recovery_copies(gui::WindowId window, bool active, const std::string& to_version, std::string* error);

enum class RestoreKind {
    saved_document = 0,
    document_with_changes = 1,
    empty_untitled = 2,
    untitled_with_changes = 3,
    changes_of_missing_document = 4,
    missing_document = 5,
    missing_changes = 6,
};
// EXISTS is asked about the snapshot first, then the document, each at most once.
RestoreKind classify_restore_record(const RestoreRecord& record,
                                    const std::function<bool(const std::filesystem::path&)>& exists);

}  // namespace zelkor
