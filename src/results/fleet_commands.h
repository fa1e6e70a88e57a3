// The fleet and report commands of pixtimer-results, added to its command line beside the others.
#pragma once

#include <CLI/CLI.hpp>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace results {

struct FleetCommands {
    CLI::App* fleet = nullptr;
    CLI::App* report = nullptr;
    std::vector<std::string> inputs;
    std::string reference;
    std::vector<std::string> modes;
    std::vector<std::string> tests;
    std::string output;
};

// Adds both commands to app; their options land in commands, which must outlive the parse.
void add_fleet_commands(CLI::App& app, FleetCommands& commands);

// The exit code of the command given, or nothing when it was neither of these.
std::optional<int> run_fleet_commands(const FleetCommands& commands, std::ostream& out, std::ostream& err);

}  // namespace results
