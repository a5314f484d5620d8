// Set-up shared by the building command tests: the real registry with the building
// handlers in their rows, run in this process inside a fresh folder (the working folder
// while a line runs) with both streams captured, exactly as the program's dispatch runs them.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cli/commands/generator_handlers.h"
#include "cli/dispatch.h"
#include "modelling_fixture.h"

namespace zelkor::test {

inline const std::map<std::string, CommandHandler, std::less<>>& building_handlers() {
    static const std::map<std::string, CommandHandler, std::less<>> handlers = {
        {"gen-stair", cmd_gen_stair},
        {"gen-townhouse", cmd_gen_townhouse},
        {"gen-villa", cmd_gen_villa},
        {"gen-wall", cmd_gen_wall},
        {"shell-townhouse", cmd_shell_townhouse},
        {"shell-villa", cmd_shell_villa},
        {"flat-roof", cmd_flat_roof},
        {"pitched-roof", cmd_pitched_roof},
        {"skeleton-roof", cmd_skeleton_roof},
        {"cut-door", cmd_cut_door},
        {"cut-window", cmd_cut_window},
        {"place-door", cmd_place_door},
        {"place-window", cmd_place_window},
        {"window-joinery", cmd_window_joinery},
        {"list-profiles", cmd_list_profiles},
        {"sweep-profile", cmd_sweep_profile},
        {"loft", cmd_loft},
        {"facade-screen", cmd_facade_screen},
        {"railing", cmd_railing},
        {"townhouse", cmd_townhouse},
        {"villa", cmd_villa},
        {"openings-demo", cmd_openings_demo},
        {"thinwall-demo", cmd_thinwall_demo},
    };
    return handlers;
}

// The program's registry with the building handlers filled in.
inline const std::vector<CommandSpec>& building_registry() {
    static const std::vector<CommandSpec> registry = [] {
        std::vector<CommandSpec> reg(command_registry().begin(), command_registry().end());
        for (CommandSpec& spec : reg) {
            const auto found = building_handlers().find(spec.words);
            if (found != building_handlers().end()) spec.handler = found->second;
        }
        return reg;
    }();
    return registry;
}

// The folder base of the binary's tests, with the command lines dispatched in process.
class BuildingCommands : public CommandFolder {
  protected:
    // One command line, dispatched in this process with DIR_ as the working folder.
    static test::Run run(std::vector<std::string> args) {
        args.insert(args.begin(), "zelkor_cli");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::filesystem::path home = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        test::Run r;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        r.code = run_cli_guarded(static_cast<int>(args.size()), argv.data(), building_registry());
        r.out = testing::internal::GetCapturedStdout();
        r.err = testing::internal::GetCapturedStderr();
        test::take_unsaved_note(r);
        std::filesystem::current_path(home);
        return r;
    }
    static void check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            const test::Run r = run(c.args);
            EXPECT_EQ(r.code, c.code) << joined(c.args);
            EXPECT_EQ(r.out, c.out) << joined(c.args);
            EXPECT_EQ(r.err, c.err) << joined(c.args);
        }
    }
    static std::uintmax_t size_of(const std::string& name) {
        return std::filesystem::file_size(dir_ / name);
    }
};

// BMP size of a W x H frame: 54 header bytes and rows padded to four bytes.
inline std::uintmax_t bmp_bytes(std::uintmax_t w, std::uintmax_t h) {
    return 54 + h * ((w * 3 + 3) / 4 * 4);
}

}  // namespace zelkor::test
