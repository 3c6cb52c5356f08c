#pragma once
// The test host's front end: the commands of the `testhost` program, usable from tests as functions.
//
//   testhost --vst2|--vst3 <plugin.so or bundle.vst3> [options] <command> [<command> ...]
//
// Commands run in the given order on one plug-in instance:
//   list-params              one line per parameter: id, name, display text, label, normalised value (tabs)
//   process IN.wav OUT.wav   runs the file through the plug-in
//   save-state OUT.bin       writes the plug-in's state (VST 2.4 chunk or VST3 component state) as it is
//   load-state IN.bin        hands a saved state to the plug-in; fails when it reports that it rejected it
//   roundtrip-state          saves, changes every stateful parameter, restores, and checks that every value
//                            came back and that saving again gives the same bytes
//   editor-png OUT.png       opens the editor on a headless parent and writes its picture
//   editor-x11 OUT.png       opens the editor in a top-level X11 window on $DISPLAY, pumps it as a host
//                            does and writes the window's picture
//   edits                    prints the edit gestures the plug-in reported so far, one per line
//   set ID=VALUE             sets a parameter (normalised) at this point of the sequence, for example after a
//                            load-state
//   key NAME                 opens the editor on a headless parent, hands it the key down and up through the
//                            interface (effEditKeyDown/Up, or the view's onKeyDown/onKeyUp) and prints whether each
//                            was handled; without such an editor the key goes to none open. NAME is one printable
//                            character (typed as itself) or tab, return, enter, escape, space, backspace, delete,
//                            insert, home, end, left, right, up, down, pageup, pagedown, f1, f2, each optionally
//                            after shift+, ctrl+, alt+, cmd+ (for example shift+tab)
//   open-editor              opens the editor on a parent in memory and keeps it open for the commands after it
//   mouse ACTION X Y         pointer input through the open editor's parent (opening it first when none is):
//                            ACTION move, down, up, right-down, right-up, middle-down or middle-up, optionally
//                            after shift+, ctrl+, alt+; X and Y in the editor's client coordinates. One idle
//                            round follows. Prints whether the editor took it
//   wheel X Y DELTA          the same for a wheel turn of DELTA (120 a notch, positive away from the user)
//   pump N                   N idle rounds of the open editor
//   editor-picture OUT.png   writes the open editor's last picture
//   close-editor             closes the open editor (a drag still running ends with it); editor-png,
//                            editor-x11 and key, which open an editor of their own, close it as well
// Options (anywhere): --set ID=VALUE (normalised; repeatable, applied before the first command),
//   --block N (process block size, default 4096), --format pcm16|pcm24|float (output WAV format, default
//   the input's), --compensate (drop the plug-in's latency from the output and feed as many zeros at the end),
//   --idle N (editor idle or timer rounds, default 8), --not-in-state ID (repeatable: a parameter that the
//   plug-in's state does not carry, such as a momentary trigger, which roundtrip-state then leaves out).
//   --help alone prints the usage.
// Exit codes: 0 done; 1 a command failed (no display included); 2 bad arguments; 3 no editor (none, or
// none that can be attached headless or embedded); 4 the plug-in could not be loaded.
#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "testhost/KTestHostPlugin.h"
#include "testhost/KTestHostWave.h"

namespace KTestHost
{

enum ExitCode
{
    kExitOk = 0,
    kExitFailed = 1,
    kExitUsage = 2,
    kExitNoEditor = 3,
    kExitCannotLoad = 4
};

struct ProcessOptions
{
    int block = 4096;
    bool compensateLatency = false;
    std::optional<SampleFormat> format;  // default: the input's
};

// Runs the whole input through the plug-in in blocks of options.block samples. Input channel c is
// the file's channel c; a mono file feeds the first two inputs; other inputs get silence. The output
// has the plug-in's main output channels. Throws HostError.
WaveData ProcessWave(PluginHost& host, const WaveData& input, const ProcessOptions& options);

// The round trip of roundtrip-state; false with the reasons in `report` (one per line). Parameters in
// `notInState` are treated as not stateful.
bool RoundTripState(PluginHost& host, std::string& report, const std::set<uint32_t>& notInState = {});

// The event of a mouse (ACTION X Y) or wheel (X Y DELTA) command; throws HostError.
KHeadlessInputEvent ParsePointerCommand(const std::string& name, const std::vector<std::string>& arguments);

// A key name of the key command; nothing for an unknown one.
std::optional<HostKey> ParseKeyName(const std::string& name);

std::string UsageText();

// args: without the program name. Normal output to `out`, messages to `err`.
int RunTestHost(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace KTestHost
