// KParameterValue: a value object over one host parameter of a plug-in, so that a value control
// (knob, switcher) edits the parameter the host automates. Its normalized position is the
// parameter's value, its text the parameter's value text, its steps the parameter's choices and
// its default the parameter's default. Setting it sets the parameter (the effect follows at once);
// telling the host is the business of whoever bound the control (KParameterControlBinding).
//
// Controls that show host parameters register a refresh target with their plug-in: the editor
// update, which runs on the user-interface thread after host changes, refreshes the targets of the
// parameters that changed. Host and audio threads never reach a control.
#pragma once

#include <cstdint>

#include "plugin/KValue.h"

class KAudioPlugin;
class KAutomationRegistry;

class KParameterValue : public KValue
{
public:
    // A continuous parameter moves by 1/ContinuousSteps per step: a drag of 40 steps moves it 0.1.
    static constexpr int32_t ContinuousSteps = 400;
    // Accelerated steps grow with the speed, by powers of two up to this many steps at once.
    static constexpr int32_t LargestAcceleratedSteps = 32;

    // [user-interface] Over the plug-in's host parameter `index`; the plug-in outlives the value.
    KParameterValue(KAudioPlugin* plugin, int32_t index);

    KAudioPlugin* GetPlugin() const { return plugin_; }
    int32_t GetIndex() const { return index_; }

    // The parameter's default; true.
    bool SetDefault() override;
    // The parameter's value text now.
    KString FormatValue() const override;
    // The parameter's value text at position x.
    KContentDataRef GetContentFrom01(double x) const override;
    // The parameter parses the text; true when the value changed.
    bool ParseValue(const KString& text) override;
    // The plug-in keeps its parameters in range: nothing to do.
    void Validate() override {}
    // direction (sign) x 2^speed steps, at most LargestAcceleratedSteps.
    bool StepAccelerated(int direction, int speed) override;
    // amount steps of GetIncrement, clamped to [0, 1].
    bool Step(int amount) override;
    // [any thread] The parameter's value.
    double GetNormalized() const override;
    // Sets the parameter (clamped to [0, 1], onto the nearest choice for a stepped one); false when
    // that is its value already or x is no number.
    bool SetNormalized(double x) override;
    // The parameter's choices (2 for a switch, the names of a list); 0 for a continuous one.
    int GetStepCount() const override;

    // The parameter's default position.
    double GetDefaultNormalized() const;
    // One step: 1 / (choices - 1), or 1 / ContinuousSteps for a continuous parameter.
    double GetIncrement() const;

private:
    KAudioPlugin* plugin_;
    int32_t index_;
};

// Refreshed on the user-interface thread when the host changed a parameter it shows.
class KParameterRefreshTarget
{
public:
    virtual ~KParameterRefreshTarget();
    // [user-interface] The host index of the parameter shown.
    virtual int32_t GetParameterIndex() const = 0;
    // [user-interface] The parameter changed: show its value again.
    virtual void RefreshParameter() = 0;
};

// [user-interface] Registers or removes a target of a plug-in (the registry part of a KAudioPlugin).
void KRegisterParameterTarget(KAutomationRegistry* plugin, KParameterRefreshTarget* target);
void KUnregisterParameterTarget(KAutomationRegistry* plugin, KParameterRefreshTarget* target);
// [user-interface] Refreshes the plug-in's targets of the host indices first .. first + count - 1 (the
// editor update, for each adapter it takes).
void KRefreshParameterControls(KAutomationRegistry* plugin, int32_t first, int32_t count);
// [any thread] The targets registered for the plug-in.
int32_t KCountParameterTargets(KAutomationRegistry* plugin);
