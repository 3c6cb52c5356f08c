// The pieces the multiparameter editor's source files share: the helpers its controls are made
// with, the bank value converter the value columns and the bank commands both use, and the guard
// around the commands. Only the editor's own source files include it.
#pragma once

#include <algorithm>
#include <cmath>

#include "core/KException.h"
#include "core/KLock.h"
#include "core/KStringUtils.h"
#include "io/KStartup.h"
#include "plugin/KUnitText.h"
#include "plugin/KUnitValues.h"
#include "plugin/KValueNumber.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterMultiParameterEditor.h"
#include "shell/KMultiParameter.h"
#include "ui/controls/KButton.h"

namespace KMultiParameterEditorSupport
{
using Editor = KAudioEffectPluginToAudioPluginAdapter::MultiParameterEditor;

constexpr int32_t PanelCaptionType = 2;
constexpr int32_t BankCount = KMultiParameter::MaxBankCount;

inline KString Tr(const char* text) { return KTranslate(KString(text)); }
inline KContentDataRef Label(const char* text) { return KContentDataRef(Tr(text), KContentData::DefaultTextFormat); }
inline KString Number(int32_t n) { return KInt32ToString(n); }

inline bool ValidParameter(KMultiParameterHost* host, int32_t index)
{
    return host != nullptr && index >= 0 && index < host->GetParameterCount();
}

// A value's text as the parameter shows it; a target without a parameter shows plain percents.
inline KString ParameterText(KMultiParameterHost* host, int32_t index, double value)
{
    if (!ValidParameter(host, index))
        return KFormatPercents(value);
    return host->GetParameterValueNameFrom01(index, value);
}

// A typed text read as the parameter reads it (percents without one), clamped to 0..1; false for
// a result that is not a number.
inline bool ParseParameterText(KMultiParameterHost* host, int32_t index, const KString& text, double& value)
{
    double read = 0.0;
    if (ValidParameter(host, index))
        read = host->ParseParameterValueName(index, text);
    else
        read = KStringUtils::TextToDouble(text) * 0.01;
    if (!std::isfinite(read))
        return false;
    value = std::clamp(read, 0.0, 1.0);
    return true;
}

// The integer a control carries under a tag.
class IntegerTag : public KObject
{
public:
    explicit IntegerTag(int32_t value) : value(value) {}
    int32_t value;
};

inline void SetTag(KControl* control, int32_t tag, int32_t value)
{
    control->GetTags().Attach(tag, new IntegerTag(value), true);
}

inline int32_t TagOf(const KObject* sender, int32_t tag)
{
    const auto* control = dynamic_cast<const KControl*>(sender);
    const auto* found = control != nullptr ? dynamic_cast<const IntegerTag*>(control->GetTags().Find(tag)) : nullptr;
    return found != nullptr ? found->value : -1;
}

inline KButton* MakeButton(KControl* parent, const char* id, const KContentDataRef& content, Editor* editor,
                           void (Editor::*handler)(KOnClickParams*), const char* help)
{
    auto* button = new KButton(parent, KString(id), content);
    button->OnButtonClick().AddHandler(editor, handler);
    if (help != nullptr)
        button->SetHelp(Tr(help));
    return button;
}

}  // namespace KMultiParameterEditorSupport

// One bank value of one target. It keeps its own copy: the target's record may be replaced behind
// the window (a load, a reorder), so the button never points into it; the editor writes a change
// into the target under the multiparameter lock and reads the targets back on every refresh.
class KAudioEffectPluginToAudioPluginAdapter::MultiParameterEditor::BankValue : public KValuePercentsF
{
public:
    BankValue(MultiParameterEditor* editor, int32_t target, int32_t bank, float value)
        : KValuePercentsF(KValueVariable<float>(), 0.0f, 1.0f), tag(editor, target, bank)
    {
        variable.Set(value);
        defaultValue = 0.5f;
    }
    KString FormatValue() const override { return Text(variable.Value()); }
    KContentDataRef GetContentFrom01(double x) const override
    {
        return KContentDataRef(Text(std::clamp(x, 0.0, 1.0)), KContentData::DefaultTextFormat);
    }
    bool ParseValue(const KString& text) override
    {
        double value = 0.0;
        if (!KMultiParameterEditorSupport::ParseParameterText(tag.editor->multiParameter_->host, ParameterIndex(), text,
                                                              value))
            return false;
        variable.Set(static_cast<float>(value));
        return true;
    }

    ValueConvertorPresetTag tag;

private:
    int32_t ParameterIndex() const
    {
        KMultiParameter& multi = *tag.editor->multiParameter_;
        KScopedLock hold(KGetMultiParameterLock());
        return tag.target < multi.GetTargetCount() ? multi.targets[tag.target]->parameterIndex : -1;
    }
    KString Text(double value) const
    {
        return KMultiParameterEditorSupport::ParameterText(tag.editor->multiParameter_->host, ParameterIndex(), value);
    }
};

template <class F>
void KAudioEffectPluginToAudioPluginAdapter::MultiParameterEditor::Guard(F&& body)
{
    try
    {
        body();
    }
    catch (const KException& e)
    {
        ShowMessage(e.GetMessage());
    }
    catch (...)
    {
        KReportGuardFailure(KHere());
    }
}
