#include "testhost/KTestHostCommand.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <set>

#include "testhost/KTestHostPng.h"
#include "testhost/KTestHostText.h"

namespace KTestHost
{

namespace
{

constexpr int kMaxBlock = 1 << 20;
constexpr double kRestoreTolerance = 1e-5;

struct Command
{
    std::string name;
    std::vector<std::string> arguments;
};

struct Arguments
{
    std::optional<PluginKind> kind;
    std::string path;
    std::vector<std::pair<uint32_t, double>> sets;
    std::set<uint32_t> notInState;
    ProcessOptions process;
    int idleRounds = 8;
    std::vector<Command> commands;
};

// Number of arguments each command takes (file names, or ID=VALUE for set).
std::optional<size_t> CommandArity(const std::string& name)
{
    if (name == "list-params" || name == "roundtrip-state" || name == "edits" || name == "open-editor" ||
        name == "close-editor")
        return 0;
    if (name == "mouse" || name == "wheel")
        return 3;
    if (name == "save-state" || name == "load-state" || name == "editor-png" || name == "editor-x11" || name == "set" ||
        name == "key" || name == "pump" || name == "editor-picture")
        return 1;
    if (name == "process")
        return 2;
    return std::nullopt;
}

// ID=VALUE with a normalised value; throws HostError naming `what`.
std::pair<uint32_t, double> ParseAssignment(const std::string& assignment, const char* what)
{
    size_t eq = assignment.find('=');
    std::optional<int64_t> id = eq == std::string::npos ? std::nullopt : ParseInteger(assignment.substr(0, eq));
    std::optional<double> v = eq == std::string::npos ? std::nullopt : ParseNumber(assignment.substr(eq + 1));
    if (!id || *id < 0 || *id > 0x7FFFFFFF || !v || *v < 0.0 || *v > 1.0)
        throw HostError(std::string(what) + " needs ID=VALUE with a normalised value from 0 to 1");
    return {static_cast<uint32_t>(*id), *v};
}

// Throws HostError with the text for the user.
Arguments Parse(const std::vector<std::string>& args)
{
    Arguments a;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& s = args[i];
        auto value = [&](const char* option) -> const std::string& {
            if (i + 1 >= args.size())
                throw HostError(std::string(option) + " needs a value");
            return args[++i];
        };
        if (s == "--vst2" || s == "--vst3")
        {
            if (a.kind)
                throw HostError("give --vst2 or --vst3 once");
            a.kind = s == "--vst2" ? PluginKind::Vst2 : PluginKind::Vst3;
            a.path = value(s.c_str());
        }
        else if (s == "--block")
        {
            std::optional<int64_t> n = ParseInteger(value("--block"));
            if (!n || *n < 1 || *n > kMaxBlock)
                throw HostError("--block needs a size from 1 to 1048576");
            a.process.block = static_cast<int>(*n);
        }
        else if (s == "--idle")
        {
            std::optional<int64_t> n = ParseInteger(value("--idle"));
            if (!n || *n < 0 || *n > 100000)
                throw HostError("--idle needs a count from 0 to 100000");
            a.idleRounds = static_cast<int>(*n);
        }
        else if (s == "--compensate")
        {
            a.process.compensateLatency = true;
        }
        else if (s == "--format")
        {
            const std::string& f = value("--format");
            if (f == "pcm16")
                a.process.format = SampleFormat::Pcm16;
            else if (f == "pcm24")
                a.process.format = SampleFormat::Pcm24;
            else if (f == "float")
                a.process.format = SampleFormat::Float32;
            else
                throw HostError("--format is pcm16, pcm24 or float");
        }
        else if (s == "--set")
        {
            a.sets.push_back(ParseAssignment(value("--set"), "--set"));
        }
        else if (s == "--not-in-state")
        {
            std::optional<int64_t> id = ParseInteger(value("--not-in-state"));
            if (!id || *id < 0 || *id > 0x7FFFFFFF)
                throw HostError("--not-in-state needs a parameter id");
            a.notInState.insert(static_cast<uint32_t>(*id));
        }
        else if (s.rfind("--", 0) == 0)
        {
            throw HostError("unknown option " + s);
        }
        else
        {
            std::optional<size_t> arity = CommandArity(s);
            if (!arity)
                throw HostError("unknown command " + s);
            Command c{s, {}};
            for (size_t k = 0; k < *arity; ++k)
            {
                if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
                    throw HostError(s + (s == "set"     ? " needs ID=VALUE"
                                         : s == "key"   ? " needs a key name"
                                         : s == "mouse" ? " needs ACTION X Y"
                                         : s == "wheel" ? " needs X Y DELTA"
                                         : s == "pump"  ? " needs a count"
                                                        : " needs a file name"));
                c.arguments.push_back(args[++i]);
            }
            if (s == "set")
                ParseAssignment(c.arguments[0], "set");  // refused before anything runs
            if (s == "key" && !ParseKeyName(c.arguments[0]))
                throw HostError("unknown key " + c.arguments[0]);
            if (s == "mouse" || s == "wheel")
                ParsePointerCommand(c.name, c.arguments);  // refused before anything runs
            if (s == "pump")
            {
                std::optional<int64_t> n = ParseInteger(c.arguments[0]);
                if (!n || *n < 0 || *n > 100000)
                    throw HostError("pump needs a count from 0 to 100000");
            }
            a.commands.push_back(c);
        }
    }
    if (!a.kind)
        throw HostError("give --vst2 or --vst3 with the plug-in's path");
    if (a.commands.empty())
        throw HostError("give at least one command");
    return a;
}

// The plug-in's texts are outside input: a tab or line break in them must not split the line.
std::string OneField(std::string text)
{
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    return text;
}

const char* OutcomeText(EditorOutcome outcome)
{
    switch (outcome)
    {
    case EditorOutcome::Captured: return "editor captured";
    case EditorOutcome::NoEditor: return "no editor: the plug-in offers none";
    case EditorOutcome::NoHeadlessParent: return "no editor: it cannot be attached to a headless parent";
    case EditorOutcome::NotOpened: return "the editor refused to open";
    case EditorOutcome::NothingDrawn: return "the editor opened but drew nothing";
    case EditorOutcome::BadSize: return "the plug-in claims an editor but gives it no usable size";
    case EditorOutcome::NoDisplay: return "no display for an X11 host window";
    case EditorOutcome::NoX11Embedding: return "no editor: it cannot be embedded in an X11 window";
    }
    return "";
}

struct NamedKey
{
    const char* name;
    int32_t virtualKey;
};

// Virtual keys numbered as both interfaces number them.
constexpr NamedKey kNamedKeys[] = {
    {"backspace", 1}, {"tab", 2},    {"return", 4},  {"escape", 6},  {"space", 7}, {"end", 9},
    {"home", 10},     {"left", 11},  {"up", 12},     {"right", 13},  {"down", 14}, {"pageup", 15},
    {"pagedown", 16}, {"enter", 19}, {"insert", 21}, {"delete", 22}, {"f1", 40},   {"f2", 41},
};

struct NamedModifier
{
    const char* prefix;
    int32_t bit;
};

constexpr NamedModifier kNamedModifiers[] = {{"shift+", 1}, {"alt+", 2}, {"cmd+", 4}, {"ctrl+", 8}};

// The answer of the interface in words.
const char* KeyAnswerText(PluginKind kind, int64_t answer)
{
    // VST 2.4 answers 1 for a used key; VST3 kResultTrue (0).
    const bool used = kind == PluginKind::Vst2 ? answer == 1 : answer == 0;
    const bool unused = kind == PluginKind::Vst2 ? answer == 0 : answer == 1;
    return used ? "handled" : unused ? "not handled" : "answered with an error";
}

}  // namespace

KHeadlessInputEvent ParsePointerCommand(const std::string& name, const std::vector<std::string>& arguments)
{
    if (arguments.size() != 3)
        throw HostError(name + " needs three arguments");
    KHeadlessInputEvent event{0, 0, 0, 0, 0, 0};
    std::string action = name == "mouse" ? arguments[0] : "wheel";
    const size_t first = name == "mouse" ? 1 : 0;
    for (bool found = true; found;)
    {
        found = false;
        for (const auto& [prefix, bit] : {std::pair<const char*, int32_t>{"shift+", KHeadlessShift},
                                          {"ctrl+", KHeadlessControl},
                                          {"alt+", KHeadlessAlt}})
        {
            const std::string p = prefix;
            if (action.size() > p.size() && action.compare(0, p.size(), p) == 0)
            {
                event.modifiers |= bit;
                action.erase(0, p.size());
                found = true;
            }
        }
    }
    if (action == "move")
        event.kind = KHeadlessMouseMove;
    else if (action == "down" || action == "right-down" || action == "middle-down")
        event.kind = KHeadlessMouseDown;
    else if (action == "up" || action == "right-up" || action == "middle-up")
        event.kind = KHeadlessMouseUp;
    else if (action == "wheel")
        event.kind = KHeadlessMouseWheel;
    else
        throw HostError("mouse needs move, down, up, right-down, right-up, middle-down or middle-up, not " + action);
    event.button = action.rfind("right-", 0) == 0 ? 1 : action.rfind("middle-", 0) == 0 ? 2 : 0;
    const std::optional<int64_t> x = ParseInteger(arguments[first]);
    const std::optional<int64_t> y = ParseInteger(arguments[first + 1]);
    if (!x || !y || *x < -32768 || *x > 32767 || *y < -32768 || *y > 32767)
        throw HostError(name + " needs X and Y from -32768 to 32767");
    event.x = static_cast<int32_t>(*x);
    event.y = static_cast<int32_t>(*y);
    if (name == "wheel")
    {
        const std::optional<int64_t> delta = ParseInteger(arguments[2]);
        if (!delta || *delta < -32768 || *delta > 32767 || *delta == 0)
            throw HostError("wheel needs a non-zero DELTA from -32768 to 32767 (120 a notch)");
        event.value = static_cast<int32_t>(*delta);
    }
    return event;
}

std::optional<HostKey> ParseKeyName(const std::string& text)
{
    HostKey key;
    std::string rest = text;
    for (bool found = true; found;)
    {
        found = false;
        for (const NamedModifier& m : kNamedModifiers)
        {
            const std::string prefix = m.prefix;
            if (rest.size() > prefix.size() && rest.compare(0, prefix.size(), prefix) == 0)
            {
                key.modifiers |= m.bit;
                rest.erase(0, prefix.size());
                found = true;
            }
        }
    }
    for (const NamedKey& k : kNamedKeys)
        if (rest == k.name)
        {
            key.virtualKey = k.virtualKey;
            return key;
        }
    // One printable ASCII character is typed as itself.
    if (rest.size() == 1 && rest[0] > 0x20 && rest[0] < 0x7F)
    {
        key.character = static_cast<char16_t>(rest[0]);
        return key;
    }
    return std::nullopt;
}

std::string UsageText()
{
    return "usage: testhost --vst2|--vst3 <plugin.so or bundle.vst3> [options] <command> [<command> ...]\n"
           "commands: list-params | process IN.wav OUT.wav | save-state OUT | load-state IN | roundtrip-state |\n"
           "          editor-png OUT.png | editor-x11 OUT.png | edits | set ID=VALUE | key NAME |\n"
           "          open-editor | mouse ACTION X Y | wheel X Y DELTA | pump N | editor-picture OUT.png |\n"
           "          close-editor\n"
           "options:  --set ID=VALUE  --block N  --format pcm16|pcm24|float  --compensate  --idle N\n"
           "          --not-in-state ID\n";
}

WaveData ProcessWave(PluginHost& host, const WaveData& input, const ProcessOptions& options)
{
    if (options.block < 1 || options.block > kMaxBlock)
        throw HostError("block size out of range");
    if (input.channels.empty())
        throw HostError("the input has no channels");
    host.prepare(input.sampleRate, options.block);
    const int ins = std::max(0, host.inputChannels());
    const int outs = host.outputChannels();
    if (outs <= 0)
        throw HostError("the plug-in has no audio output");
    const size_t latency = options.compensateLatency ? static_cast<size_t>(std::max(0, host.latency())) : 0;
    const size_t frames = input.frames();
    const size_t total = frames + latency;
    const size_t block = static_cast<size_t>(options.block);

    std::vector<std::vector<float>> inBuffers(static_cast<size_t>(ins), std::vector<float>(block));
    std::vector<std::vector<float>> outBuffers(static_cast<size_t>(outs), std::vector<float>(block));
    std::vector<const float*> inPointers;
    std::vector<float*> outPointers;
    for (auto& b : inBuffers)
        inPointers.push_back(b.data());
    for (auto& b : outBuffers)
        outPointers.push_back(b.data());

    WaveData output;
    output.sampleRate = input.sampleRate;
    output.format = options.format.value_or(input.format);
    output.channels.assign(static_cast<size_t>(outs), {});
    for (auto& c : output.channels)
        c.reserve(total);

    const int fileChannels = static_cast<int>(input.channels.size());
    for (size_t position = 0; position < total; position += block)
    {
        const size_t n = std::min(block, total - position);
        for (int c = 0; c < ins; ++c)
        {
            const int source = c < fileChannels ? c : (fileChannels == 1 && c < 2 ? 0 : -1);
            float* b = inBuffers[static_cast<size_t>(c)].data();
            for (size_t k = 0; k < n; ++k)
            {
                const size_t at = position + k;
                b[k] = source >= 0 && at < frames ? input.channels[static_cast<size_t>(source)][at] : 0.0f;
            }
        }
        for (auto& b : outBuffers)
            std::fill(b.begin(), b.end(), 0.0f);
        host.process(inPointers.data(), outPointers.data(), static_cast<int>(n));
        for (int c = 0; c < outs; ++c)
            output.channels[static_cast<size_t>(c)].insert(
                output.channels[static_cast<size_t>(c)].end(), outBuffers[static_cast<size_t>(c)].begin(),
                outBuffers[static_cast<size_t>(c)].begin() + static_cast<std::ptrdiff_t>(n));
    }
    if (latency > 0)
        for (auto& c : output.channels)
            c.erase(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(latency));
    return output;
}

bool RoundTripState(PluginHost& host, std::string& report, const std::set<uint32_t>& notInState)
{
    report.clear();
    std::vector<ParameterDescription> original = host.parameters();
    for (ParameterDescription& p : original)
        if (notInState.count(p.id) != 0)
            p.stateful = false;
    const std::vector<uint8_t> saved = host.saveState();

    size_t stateful = 0;
    for (const ParameterDescription& p : original)
    {
        if (!p.stateful)
            continue;
        ++stateful;
        host.setParameter(p.id, p.value < 0.5 ? std::min(1.0, p.value + 0.5) : p.value - 0.5);
    }
    const std::vector<ParameterDescription> changed = host.parameters();
    size_t moved = 0;
    for (size_t i = 0; i < changed.size() && i < original.size(); ++i)
        if (original[i].stateful && std::fabs(changed[i].value - original[i].value) > kRestoreTolerance)
            ++moved;
    if (stateful > 0 && moved == 0)
        report += "no parameter could be changed, so the round trip proves nothing\n";

    if (!host.loadState(saved))
    {
        report += "the plug-in rejected the state it had saved\n";
        return false;
    }
    const std::vector<ParameterDescription> restored = host.parameters();
    if (restored.size() != original.size())
        report += "the parameter list changed its length\n";
    for (size_t i = 0; i < restored.size() && i < original.size(); ++i)
    {
        const ParameterDescription& o = original[i];
        if (!o.stateful || std::fabs(restored[i].value - o.value) <= kRestoreTolerance)
            continue;
        report += "parameter " + FormatInteger(o.id) + " (" + o.name + ") saved as " + FormatNumber(o.value) +
                  ", restored as " + FormatNumber(restored[i].value) + "\n";
    }
    const std::vector<uint8_t> again = host.saveState();
    if (again != saved)
        report += "the state saved after restoring differs from the first one (" +
                  FormatInteger(static_cast<int64_t>(saved.size())) + " and " +
                  FormatInteger(static_cast<int64_t>(again.size())) + " bytes)\n";
    return report.empty();
}

int RunTestHost(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h"))
    {
        out << UsageText();
        return kExitOk;
    }
    Arguments a;
    try
    {
        a = Parse(args);
    }
    catch (const HostError& e)
    {
        err << "testhost: " << e.what() << "\n" << UsageText();
        return kExitUsage;
    }

    std::unique_ptr<PluginHost> host;
    try
    {
        host = OpenPlugin(*a.kind, a.path);
    }
    catch (const HostError& e)
    {
        err << "testhost: " << e.what() << "\n";
        return kExitCannotLoad;
    }

    try
    {
        for (const auto& [id, value] : a.sets)
            host->setParameter(id, value);
        for (const Command& c : a.commands)
        {
            // The commands that open an editor of their own close the one kept open first.
            if (c.name == "editor-png" || c.name == "editor-x11" || c.name == "key")
                host->closeEditor();
            if (c.name == "list-params")
            {
                for (const ParameterDescription& p : host->parameters())
                    out << p.id << '\t' << OneField(p.name) << '\t' << OneField(p.display) << '\t' << OneField(p.label)
                        << '\t' << FormatNumber(p.value) << '\n';
            }
            else if (c.name == "process")
            {
                const WaveData input = ReadWaveFile(c.arguments[0]);
                const WaveData output = ProcessWave(*host, input, a.process);
                WriteWaveFile(c.arguments[1], output);
                out << "processed " << output.frames() << " frames: " << host->inputChannels() << " in, "
                    << host->outputChannels() << " out, latency " << host->latency() << "\n";
            }
            else if (c.name == "save-state")
            {
                const std::vector<uint8_t> state = host->saveState();
                WriteFileBytes(c.arguments[0], state);
                out << "saved " << state.size() << " bytes\n";
            }
            else if (c.name == "load-state")
            {
                const std::vector<uint8_t> state = ReadFileBytes(c.arguments[0]);
                if (!host->loadState(state))
                {
                    err << "testhost: the plug-in rejected the state in " << c.arguments[0] << "\n";
                    return kExitFailed;
                }
                out << "loaded " << state.size() << " bytes\n";
            }
            else if (c.name == "roundtrip-state")
            {
                std::string report;
                if (!RoundTripState(*host, report, a.notInState))
                {
                    err << "testhost: state round trip failed:\n" << report;
                    return kExitFailed;
                }
                out << "state round trip ok\n";
            }
            else if (c.name == "editor-png" || c.name == "editor-x11")
            {
                const bool x11 = c.name == "editor-x11";
                const EditorCapture capture =
                    x11 ? host->captureEditorX11(a.idleRounds) : host->captureEditor(a.idleRounds);
                if (capture.outcome == EditorOutcome::NoEditor || capture.outcome == EditorOutcome::NoHeadlessParent ||
                    capture.outcome == EditorOutcome::NoX11Embedding)
                {
                    out << OutcomeText(capture.outcome) << "\n";
                    return kExitNoEditor;
                }
                if (capture.outcome != EditorOutcome::Captured)
                {
                    err << "testhost: " << OutcomeText(capture.outcome);
                    if (!capture.error.empty())
                        err << " (" << capture.error << ")";
                    err << "\n";
                    return kExitFailed;
                }
                std::string error;
                if (!WritePngBGRA(c.arguments[0], capture.pixels.data(), capture.pictureWidth, capture.pictureHeight,
                                  capture.pictureWidth * 4, false, &error))
                {
                    err << "testhost: " << error << "\n";
                    return kExitFailed;
                }
                out << "editor " << capture.pictureWidth << " x " << capture.pictureHeight << " written to "
                    << c.arguments[0] << "\n";
            }
            else if (c.name == "key")
            {
                const HostKey down = *ParseKeyName(c.arguments[0]);
                HostKey up = down;
                up.down = false;
                int64_t answers[2] = {0, 0};
                auto send = [&] {
                    answers[0] = host->sendKey(down);
                    answers[1] = host->sendKey(up);
                };
                const EditorCapture capture = host->captureEditorWith(a.idleRounds, send);
                const bool open =
                    capture.outcome == EditorOutcome::Captured || capture.outcome == EditorOutcome::NothingDrawn;
                if (!open)
                    send();  // the editor could not be opened on a parent in memory: to none
                out << "key " << c.arguments[0] << (open ? " (editor open)" : " (no editor open)") << ": down "
                    << KeyAnswerText(*a.kind, answers[0]) << ", up " << KeyAnswerText(*a.kind, answers[1]) << "\n";
            }
            else if (c.name == "open-editor" || ((c.name == "mouse" || c.name == "wheel") && !host->isEditorOpen()))
            {
                const EditorOutcome outcome = host->openEditor();
                if (outcome != EditorOutcome::Captured)
                {
                    out << OutcomeText(outcome) << "\n";
                    return kExitNoEditor;
                }
                host->pumpEditor(a.idleRounds);
                if (c.name == "open-editor")
                    out << "editor open\n";
            }
            if (c.name == "mouse" || c.name == "wheel")
            {
                const KHeadlessInputEvent event = ParsePointerCommand(c.name, c.arguments);
                const bool taken = host->sendInput(event);
                // As a host's loop does between two events.
                host->pumpEditor(1);
                out << c.name << ' ' << c.arguments[0] << ' ' << c.arguments[1] << ' ' << c.arguments[2] << ": "
                    << (taken ? "taken" : "refused") << "\n";
            }
            else if (c.name == "pump")
            {
                host->pumpEditor(static_cast<int>(*ParseInteger(c.arguments[0])));
            }
            else if (c.name == "editor-picture")
            {
                const HeadlessParent* parent = host->editorParent();
                if (parent == nullptr || !parent->hasPicture())
                {
                    err << "testhost: " << (parent == nullptr ? "no editor is open" : "the editor drew nothing yet")
                        << "\n";
                    return kExitFailed;
                }
                std::string error;
                if (!WritePngBGRA(c.arguments[0], parent->pixels().data(), parent->width(), parent->height(),
                                  parent->width() * 4, false, &error))
                {
                    err << "testhost: " << error << "\n";
                    return kExitFailed;
                }
                out << "editor " << parent->width() << " x " << parent->height() << " written to " << c.arguments[0]
                    << "\n";
            }
            else if (c.name == "close-editor")
            {
                host->closeEditor();
                out << "editor closed\n";
            }
            else if (c.name == "set")
            {
                const auto [id, value] = ParseAssignment(c.arguments[0], "set");
                host->setParameter(id, value);
            }
            else if (c.name == "edits")
            {
                out << host->edits().describe();
                if (host->edits().outOfGesture() > 0)
                    out << "edits outside a gesture: " << host->edits().outOfGesture() << "\n";
            }
        }
    }
    catch (const HostError& e)
    {
        err << "testhost: " << e.what() << "\n";
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace KTestHost
