// Keys a host hands to the built library's editor, through both interfaces: the editor takes Tab
// (it moves the focus) and says so, leaves a letter no control wants to the host, and a key that
// comes while no editor is open is answered as not handled, never with a crash.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "integration/KEditorX11Support.h"
#include "platform/vst2/KVST2Abi.h"
#include "platform/vst3/KVST3Abi.h"
#include "testhost/KTestHostCommand.h"
#include "testhost/KTestHostPlugin.h"
#include "testhost/KTestHostX11.h"

using namespace KProduct;
using KTestHost::EditorCapture;
using KTestHost::EditorOutcome;
using KTestHost::HostKey;

namespace
{

// The interface's own answers for a used and an unused key.
struct KeyAnswers
{
    int64_t used;
    int64_t unused;
};

KeyAnswers AnswersOf(PluginKind kind)
{
    if (kind == PluginKind::Vst2)
        return {1, 0};
    return {KVst3::kResultTrue, KVst3::kResultFalse};
}

HostKey Named(int32_t virtualKey, bool down = true, int32_t modifiers = 0) { return {0, virtualKey, modifiers, down}; }
HostKey Typed(char16_t character, bool down = true) { return {character, 0, 0, down}; }

// The answers to these keys, sent in this order while the editor is open.
struct Sent
{
    const char* what;
    HostKey key;
    bool used;
};

const std::vector<Sent>& KeysToSend()
{
    static const std::vector<Sent> keys = {
        {"tab down", Named(KVst2::VKEY_TAB), true},
        {"tab up", Named(KVst2::VKEY_TAB, false), true},  // the control that moved the focus takes its release
        {"shift+tab down", Named(KVst2::VKEY_TAB, true, KVst2::MODIFIER_SHIFT), true},
        {"letter q down", Typed(u'q'), false},
        {"letter q up", Typed(u'q', false), false},
        {"tab down again", Named(KVst2::VKEY_TAB), true},
    };
    return keys;
}

std::vector<int64_t> SendAll(KTestHost::PluginHost& host)
{
    std::vector<int64_t> answers;
    for (const Sent& s : KeysToSend())
        answers.push_back(host.sendKey(s.key));
    return answers;
}

void ExpectAnswers(PluginKind kind, const std::vector<int64_t>& answers)
{
    const KeyAnswers expected = AnswersOf(kind);
    ASSERT_EQ(answers.size(), KeysToSend().size());
    for (size_t i = 0; i < answers.size(); ++i)
    {
        const Sent& s = KeysToSend()[i];
        EXPECT_EQ(answers[i], s.used ? expected.used : expected.unused) << s.what;
    }
}

// A key while no editor is open: before the first opening and after the editor was closed again.
void ExpectNoEditorTakesKeys(KTestHost::PluginHost& host, PluginKind kind)
{
    const KeyAnswers expected = AnswersOf(kind);
    for (const Sent& s : KeysToSend())
        EXPECT_EQ(host.sendKey(s.key), expected.unused) << s.what;
}

struct RunResult
{
    int code;
    std::string out, err;
};

RunResult RunHost(std::vector<std::string> args)
{
    std::ostringstream out, err;
    const int code = KTestHost::RunTestHost(args, out, err);
    return {code, out.str(), err.str()};
}

std::string KindOption(PluginKind kind) { return kind == PluginKind::Vst2 ? "--vst2" : "--vst3"; }

}  // namespace

using KeysUnderDisplay = KEditorX11::ServerSuite;

INSTANTIATE_TEST_SUITE_P(Product, KeysUnderDisplay, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3),
                         KindTestName);

TEST_P(KeysUnderDisplay, TheEditorOnAParentInMemoryTakesTabAndLeavesALetter)
{
    auto host = Open(kind());
    ExpectNoEditorTakesKeys(*host, kind());
    std::vector<int64_t> answers;
    const EditorCapture capture = host->captureEditorWith(3, [&] { answers = SendAll(*host); });
    ASSERT_EQ(capture.outcome, EditorOutcome::Captured);
    ExpectAnswers(kind(), answers);
    // The editor is closed now: its window is gone, and the keys must not reach it.
    ExpectNoEditorTakesKeys(*host, kind());
    // Opened again, it takes them as before.
    answers.clear();
    ASSERT_EQ(host->captureEditorWith(1, [&] { answers = SendAll(*host); }).outcome, EditorOutcome::Captured);
    ExpectAnswers(kind(), answers);
}

TEST_P(KeysUnderDisplay, TheEditorInAHostWindowTakesTabAndLeavesALetter)
{
    auto host = Open(kind());
    std::vector<int64_t> answers;
    const EditorCapture capture =
        host->captureEditorX11(3, [&](KTestHost::X11HostWindow&, const std::function<void()>& pump) {
            answers = SendAll(*host);
            pump();
        });
    ASSERT_EQ(capture.outcome, EditorOutcome::Captured) << capture.error;
    ExpectAnswers(kind(), answers);
    ExpectNoEditorTakesKeys(*host, kind());
}

TEST_P(KeysUnderDisplay, TheKeyCommandReportsWhatTheEditorDid)
{
    const RunResult tab = RunHost({KindOption(kind()), kPlugin, "key", "tab", "key", "q", "key", "shift+tab"});
    EXPECT_EQ(tab.code, KTestHost::kExitOk) << tab.err;
    EXPECT_EQ(tab.out, "key tab (editor open): down handled, up handled\n"
                       "key q (editor open): down not handled, up not handled\n"
                       "key shift+tab (editor open): down handled, up handled\n");
}

// Without a display VST 2.4 still opens the editor on a parent in memory; VST3 offers no view then,
// and a key for one is answered as not handled.
class KeysWithoutAnyDisplay : public BothInterfaces
{
protected:
    DisplayVariable display{true};
};

INSTANTIATE_TEST_SUITE_P(Product, KeysWithoutAnyDisplay, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3),
                         KindTestName);

TEST_P(KeysWithoutAnyDisplay, KeysReachTheEditorThatCouldOpenAndNoOtherOne)
{
    auto host = Open(kind());
    ExpectNoEditorTakesKeys(*host, kind());
    std::vector<int64_t> answers;
    const EditorCapture capture = host->captureEditorWith(2, [&] { answers = SendAll(*host); });
    if (kind() == PluginKind::Vst2)
    {
        ASSERT_EQ(capture.outcome, EditorOutcome::Captured);
        ExpectAnswers(kind(), answers);
    }
    else
    {
        EXPECT_EQ(capture.outcome, EditorOutcome::NoEditor);
        EXPECT_TRUE(answers.empty()) << "nothing runs while no editor is open";
    }
    ExpectNoEditorTakesKeys(*host, kind());
}

TEST_P(KeysWithoutAnyDisplay, TheKeyCommandSaysWhenNoEditorWasOpen)
{
    const RunResult r = RunHost({KindOption(kind()), kPlugin, "key", "tab"});
    EXPECT_EQ(r.code, KTestHost::kExitOk) << r.err;
    EXPECT_EQ(r.out, kind() == PluginKind::Vst2 ? "key tab (editor open): down handled, up handled\n"
                                                : "key tab (no editor open): down not handled, up not handled\n");
}
