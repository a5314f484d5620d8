// The dispatch frame of zelkor_cli and the usage text printer. Cost: one scan
// of the arguments and one pass over the registry.
#include "cli/dispatch.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/console_text.h"
#include "cli/flag_scan.h"

namespace zelkor {
namespace {

const CommandSpec* find_command(std::span<const CommandSpec> registry, std::string_view word,
                                bool early) {
    for (const CommandSpec& spec : registry) {
        if (spec.words.empty() || !names_command(spec, word)) continue;
        if (early ? spec.early != nullptr : spec.handler != nullptr) return &spec;
    }
    return nullptr;
}

}  // namespace

bool names_command(const CommandSpec& spec, std::string_view word) {
    std::string_view rest = spec.words;
    while (!rest.empty()) {
        const std::size_t bar = rest.find('|');
        if (rest.substr(0, bar) == word) return true;
        if (bar == std::string_view::npos) break;
        rest.remove_prefix(bar + 1);
    }
    return false;
}

std::string usage_text(std::span<const CommandSpec> registry) {
    static constexpr std::string_view kSoftenMarker = "{soften_angle}";
    std::string text = "Zelkor CLI\n";
    for (const CommandSpec& spec : registry) {
        if (spec.words.empty()) {
            text.append(spec.usage).append("\n");
            continue;
        }
        std::string usage(spec.usage);
        const std::size_t marker = usage.find(kSoftenMarker);
        if (marker != std::string::npos) {
            usage.replace(marker, kSoftenMarker.size(), format_g(CliOptions{}.soften_angle));
        }
        text.append("  zelkor_cli ").append(spec.words).append(usage).append("\n");
    }
    return text;
}

void print_usage() {
    std::cout << usage_text() << std::flush;
}

int run_cli(int argc, char** argv, std::span<const CommandSpec> registry) {
    auto usage = [&]() {
        const std::string text = usage_text(registry);
        std::cout << text << std::flush;
        return 1;
    };
    if (argc < 2) return usage();
    const std::string command = argv[1];

    // Commands that parse their own arguments never see the option record.
    if (const CommandSpec* early = find_command(registry, command, true)) {
        return early->early(argc, argv);
    }

    const ScanContext context{command, is_render_family(command)};
    CliOptions options;
    options.command = command;
    const std::vector<std::string> args(argv + 2, argv + argc);
    const CommandSpec* spec = find_command(registry, command, false);
    // The positional rule belongs to the command word, built or not.
    bool positional = false;
    for (const CommandSpec& s : registry) {
        if (!s.words.empty() && names_command(s, command)) positional = s.positional;
    }
    std::string refusal;
    if (!scan_flags(args, context, positional, options, refusal)) {
        std::cerr << refusal << "\n" << std::flush;
        return 1;
    }
    if (spec == nullptr) return usage();

    for (const CommandCheck& check : spec->checks) {
        if (check.kind == CommandCheck::Kind::kDeferred) {
            const DeferredError& e = options.deferred_error(check.group);
            if (e.set) {
                std::cerr << e.text << "\n" << std::flush;
                return 1;
            }
        } else if (!check.test(options)) {
            std::cerr << check.message << "\n" << std::flush;
            return 1;
        }
    }
    return spec->handler(options);
}

int run_cli_guarded(int argc, char** argv, std::span<const CommandSpec> registry) {
    try {
        return run_cli(argc, argv, registry);
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "zelkor_cli: " << e.what() << "\n" << std::flush;
    } catch (...) {
        std::cout.flush();
        std::cerr << "zelkor_cli: unexpected failure\n" << std::flush;
    }
    return 1;
}

}  // namespace zelkor
