#pragma once
// Every subcommand, in the order of the help text: X(Name) for a factory
// `std::unique_ptr<Команда> КомандаName()` defined in the command's own unit.
#define ITEMED_CLI_КОМАНДЫ(X) \
    X(Index)                  \
    X(Find)                   \
    X(Show)                   \
    X(Dump)                   \
    X(Set)                    \
    X(Apply)                  \
    X(Diff)                   \
    X(Backup)                 \
    X(Backups)                \
    X(Restore)                \
    X(Saves)
