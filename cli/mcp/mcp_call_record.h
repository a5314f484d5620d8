// What a command that the MCP server started did to the files, kept where the server can
// read it however the command ends. The server hands each command a record of its own (an
// anonymous in-memory file) as descriptor 3; the command writes one line to it before each
// folder it makes, before each temporary file it makes, and before each rename that
// replaces a file with a new one (naming the new file's device and inode). A command ended
// before it could say what it did (the time-out, a cancel) is then read from the record:
// a file that holds one of the new files named for it was written, whether or not the kill
// came before the command's own "Wrote" line; its temporary files are removed, and then
// the folders it made that are left empty. A refused or failed command has removed the
// empty folders it made itself (remove_folders_made_by_this_run). Cost: one short write per
// folder, temporary file and rename; at the end of a call that did not succeed, a read of
// the record and one lstat or rmdir per line.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zelkor {

// The variable that tells a command the server started which descriptor is its record.
inline constexpr const char* kMcpChildRecordVariable = "ZELKOR_MCP_CHILD_RECORD";
inline constexpr int kMcpChildRecordDescriptor = 3;

// For the tests of the accounting: "before-rename" or "after-rename" makes a command that
// keeps a record stop for good at its first rename of a file, just before or just after it,
// so that a time-out or a cancel certainly comes there; either may be followed by ":" and
// the path of a file that the command makes once it holds there.
inline constexpr const char* kMcpTestHoldVariable = "ZELKOR_TEST_HOLD_WRITES";

// In a command: when kMcpChildRecordVariable names descriptor 3 and that is a record the
// server made, every write of the command is recorded from now on. Called at start,
// before any thread runs; true when the command keeps a record.
bool mcp_record_child_writes();

// In a command that keeps a record: records FOLDER (absolute) before it is made. The
// refusal sentence when the record cannot be written (the folder must then not be made);
// empty when it was, and always in a command that keeps no record.
std::string mcp_record_folder(const std::filesystem::path& folder);

// The server's side: the record of one call.
class McpCallRecord {
  public:
    // Makes the record; fd() is -1 and error() the errno when it cannot be made.
    McpCallRecord();
    ~McpCallRecord();
    McpCallRecord(const McpCallRecord&) = delete;
    McpCallRecord& operator=(const McpCallRecord&) = delete;

    int fd() const { return fd_; }
    int error() const { return error_; }

    // Reads what the command recorded; call it once the command has ended.
    void read();

    // The files the command wrote (absolute, links resolved), in the order first written:
    // each target that now holds one of the new files recorded for it.
    std::vector<std::filesystem::path> written() const;

    // Removes the temporary files the command's writes left behind and then, deepest
    // first, the folders it made that are empty; a folder that holds anything (a file the
    // command wrote, or one someone else put there) stays.
    void remove_leftovers() const;

  private:
    struct Replacement {
        std::filesystem::path target;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
    };
    int fd_ = -1;
    int error_ = 0;
    std::vector<std::filesystem::path> folders_;
    std::vector<std::filesystem::path> temporaries_;  // the targets whose temporary was made
    std::vector<Replacement> replacements_;
};

}  // namespace zelkor
