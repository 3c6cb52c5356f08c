// What the value-control tests share: values with round numbers and a recorder of the posted
// notify and edit-gesture events in the order they ran.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/KEvent.h"
#include "core/KEventProcessor.h"
#include "plugin/KValueNumber.h"
#include "ui/controls/KControlValue.h"

namespace KValuesTest
{

using Double = KValueNumber<double, double, 0, 0>;
using Int = KValueNumber<int, int, 1, 0>;

// A continuous value over [minimum, maximum] that steps by 1 and defaults to its first value.
inline Double* MakeDouble(double value, double minimum = 0.0, double maximum = 1000.0, double defaultValue = 0.0)
{
    auto* v = new Double(KValueVariable<double>::WithValue(value), minimum, maximum);
    v->increment = 1.0;
    v->largestIncrement = 10.0;
    v->defaultValue = defaultValue;
    v->format = KString("{0;.0}");
    return v;
}

// A value of the steps 0 .. count - 1.
inline Int* MakeSteps(int value, int count)
{
    auto* v = new Int(KValueVariable<int>::WithValue(value), 0, count - 1);
    v->increment = 1;
    return v;
}

inline double ValueOf(const KValue* value) { return static_cast<const Double*>(value)->GetValue(); }

// Records "notify", "begin" and "end" of the controls it listens to, as the queue delivers them.
class Recorder : public KEventTarget
{
public:
    void Listen(KControlValue* control)
    {
        control->OnNotify().AddHandler(this, &Recorder::Notified);
        control->OnEditBegin().AddHandler(this, &Recorder::Began);
        control->OnEditEnd().AddHandler(this, &Recorder::Ended);
    }
    // Runs the queue, then hands over what ran and forgets it.
    std::vector<std::string> Take()
    {
        if (KEventProcessor* processor = KGetEventProcessor())
            processor->ProcessEvents();
        std::vector<std::string> taken;
        taken.swap(lines);
        return taken;
    }
    int Count(const char* what)
    {
        int n = 0;
        for (const std::string& line : Take())
            n += line == what ? 1 : 0;
        return n;
    }

private:
    void Notified(KOnNotifyParams*) { lines.emplace_back("notify"); }
    void Began(KOnNotifyParams*) { lines.emplace_back("begin"); }
    void Ended(KOnNotifyParams*) { lines.emplace_back("end"); }

    std::vector<std::string> lines;
};

// Consecutive notifies folded into one "notify*" line, so drags read as begin, notify*, end.
inline std::vector<std::string> Folded(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (const std::string& line : lines)
    {
        const std::string folded = line == "notify" ? "notify*" : line;
        if (out.empty() || out.back() != folded || folded != "notify*")
            out.push_back(folded);
    }
    return out;
}

}  // namespace KValuesTest
