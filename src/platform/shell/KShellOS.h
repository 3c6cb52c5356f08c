#pragma once
// Starting programs and handing documents and addresses to the desktop. Programs always get an
// argument vector: no text is ever interpreted by a shell.
#include <string>
#include <vector>

namespace KOS
{

// Hands one target (an absolute path or a URL) to the desktop's opener as its only argument and
// returns without waiting; the opener is detached, so no zombie is left. False when the opener could
// not be started, and for an empty target or one that begins with "-" (it would read as an option).
// KORVANTA_OPEN_COMMAND (an absolute path) replaces "xdg-open", for tests only.
bool OpenWithDesktop(const std::string& target);

// Starts program with argv {program, args...}. A program name without "/" is looked up in the
// absolute folders of $PATH only (never in the current folder); one with "/" is taken as it stands
// (relative to the working folder). A non-empty workingFolder is the child's current folder; ours
// never changes. With wait, waits for the program and puts its exit code (128 + the signal number
// when a signal ended it) into *exitCode; without, the program is detached (never a zombie) and
// *exitCode receives its process id. False when the program could not be started.
bool Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& workingFolder,
           bool wait, int* exitCode);

// The full path Spawn would run for a program name; empty when there is none.
std::string FindProgram(const std::string& program);

// A message for the user when no window can show it: written to standard error, one line.
void ShowSystemMessage(const std::string& text);

}  // namespace KOS
