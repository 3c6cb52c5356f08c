// Edit gestures as the editor makes them, with what each host interface must hear, for the
// adapters' tests. A host's record is written as "begin i", "value i v" (v to two places) and
// "end i"; a fixture turns its own host calls into those words.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "plugin/KAudioPlugin.h"

namespace KEditGestureCases
{

struct Step
{
    enum Kind
    {
        Begin,
        End,
        Send,    // a value from the editor (KAudioPlugin::SendAutomationToHost)
        EndAll,  // the editor goes or loses the pointer
    };
    Kind kind;
    int32_t index = 0;
    double value = 0.0;
};

struct Case
{
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> heard;
    std::vector<int32_t> stillEditing;  // afterwards
};

inline std::string Value(int32_t index, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "value %d %.2f", static_cast<int>(index), value);
    return text;
}

// The cases for a plug-in with four parameters (0 .. 3).
inline std::vector<Case> Cases()
{
    using S = Step;
    return {
        {"DragIsOneGesture",
         {{S::Begin, 1}, {S::Send, 1, 0.25}, {S::Send, 1, 0.5}, {S::Send, 1, 0.75}, {S::End, 1}},
         {"begin 1", Value(1, 0.25), Value(1, 0.5), Value(1, 0.75), "end 1"},
         {}},
        {"LoneChangeIsAShortGesture",
         {{S::Send, 2, 0.5}, {S::Send, 2, 0.25}},
         {"begin 2", Value(2, 0.5), "end 2", "begin 2", Value(2, 0.25), "end 2"},
         {}},
        {"NestedBeginsMakeOnePair",
         {{S::Begin, 1}, {S::Begin, 1}, {S::Send, 1, 0.5}, {S::End, 1}, {S::Send, 1, 0.75}, {S::End, 1}},
         {"begin 1", Value(1, 0.5), Value(1, 0.75), "end 1"},
         {}},
        {"AnOpenNestedGestureStaysOpen",
         {{S::Begin, 3}, {S::Begin, 3}, {S::End, 3}, {S::Send, 3, 1.0}},
         {"begin 3", Value(3, 1.0)},
         {3}},
        {"AnotherParameterDuringAGestureGetsItsOwn",
         {{S::Begin, 0}, {S::Send, 0, 0.5}, {S::Send, 1, 0.25}, {S::End, 0}},
         {"begin 0", Value(0, 0.5), "begin 1", Value(1, 0.25), "end 1", "end 0"},
         {}},
        {"TwoGesturesAtOnceEndApart",
         {{S::Begin, 0}, {S::Begin, 2}, {S::Send, 2, 0.5}, {S::End, 0}, {S::Send, 0, 0.25}, {S::End, 2}},
         {"begin 0", "begin 2", Value(2, 0.5), "end 0", "begin 0", Value(0, 0.25), "end 0", "end 2"},
         {}},
        {"EndsWithoutABeginAreIgnored",
         {{S::End, 1}, {S::Begin, 1}, {S::End, 1}, {S::End, 1}, {S::Send, 1, 0.5}},
         {"begin 1", "end 1", "begin 1", Value(1, 0.5), "end 1"},
         {}},
        {"EndingAllClosesEveryOpenGestureOnce",
         {{S::Begin, 0}, {S::Begin, 0}, {S::Begin, 3}, {S::Send, 3, 0.5}, {S::EndAll}, {S::End, 0}, {S::Send, 3, 0.25}},
         {"begin 0", "begin 3", Value(3, 0.5), "end 0", "end 3", "begin 3", Value(3, 0.25), "end 3"},
         {}},
        {"ParametersOutsideThePlugInAreNeverSent",
         {{S::Begin, 4}, {S::Send, 4, 0.5}, {S::End, 4}, {S::Begin, -1}, {S::Send, -1, 0.5}, {S::EndAll}},
         {},
         {}},
    };
}

// Test names and failure messages show the case's name.
inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Plays a case's steps on the plug-in.
inline void Play(KAudioPlugin& plugin, const Case& c)
{
    for (const Step& s : c.steps)
        switch (s.kind)
        {
        case Step::Begin: plugin.BeginEdit(s.index); break;
        case Step::End: plugin.EndEdit(s.index); break;
        case Step::Send: plugin.SendAutomationToHost(s.index, s.value); break;
        case Step::EndAll: plugin.EndAllEdits(); break;
        }
}

// Every kind of step a few times over: nested, lone, all ended at once.
inline void PlayEveryKind(KAudioPlugin& plugin)
{
    for (int i = 0; i < 3; ++i)
    {
        plugin.BeginEdit(1);
        plugin.BeginEdit(1);
        plugin.SendAutomationToHost(1, 0.5);
        plugin.SendAutomationToHost(2, 0.5);
        plugin.EndEdit(1);
        plugin.EndEdit(1);
        plugin.BeginEdit(3);
        plugin.EndAllEdits();
    }
}

// Which of the parameters -1 .. 4 the plug-in still takes as being edited.
inline std::vector<int32_t> Editing(const KAudioPlugin& plugin)
{
    std::vector<int32_t> open;
    for (int32_t i = -1; i <= 4; ++i)
        if (plugin.IsEditing(i))
            open.push_back(i);
    return open;
}

}  // namespace KEditGestureCases
