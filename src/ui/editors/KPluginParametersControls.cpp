// KPluginParameters::CreateParameterControl: the control of one descriptor and the value object
// over its value field. The host writes those fields on its own threads under the plug-in's
// parameter lock, so every value object made here reads and writes them under that lock.
#include <mutex>

#include "core/KFormatter.h"
#include "core/KLock.h"
#include "core/KStringUtils.h"
#include "plugin/KParameterInfo.h"
#include "plugin/KPlugin.h"
#include "plugin/KUnitValues.h"
#include "plugin/KValueList.h"
#include "plugin/KValueNumber.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KKnob.h"
#include "ui/controls/KSelector.h"
#include "ui/controls/KSwitcher.h"
#include "ui/controls/KTracker.h"
#include "ui/controls/KValueButton.h"
#include "ui/editors/KPluginParameters.h"
#include "ui/editors/KPluginParametersInternal.h"

namespace
{
constexpr int32_t NameDisplay = KContentDataRef::ValueDisplayWord;

// Holds the parameter lock (none: nothing) for a scope.
using ParameterGuard = KScopedLock;

// A value class whose every access to its bound field runs under the parameter lock.
template <class Base>
class KLockedParameterValue : public Base, public KPluginParameterValueLink
{
public:
    template <class... A>
    KLockedParameterValue(KSynchronizer* lock, KParameterInfo* info, A&&... args) : Base(std::forward<A>(args)...)
    {
        this->lock = lock;
        this->info = info;
    }

    KString ToText() const override
    {
        ParameterGuard g(lock);
        return Base::ToText();
    }
    void FromText(const KString& text) override
    {
        ParameterGuard g(lock);
        Base::FromText(text);
    }
    bool SetDefault() override
    {
        ParameterGuard g(lock);
        return Base::SetDefault();
    }
    bool Store(KXMLItem& element) override
    {
        ParameterGuard g(lock);
        return Base::Store(element);
    }
    void Load(const KXMLItem& element) override
    {
        ParameterGuard g(lock);
        Base::Load(element);
    }
    KString GetValueName() const override
    {
        ParameterGuard g(lock);
        return Base::GetValueName();
    }
    KString FormatValue() const override
    {
        ParameterGuard g(lock);
        return Base::FormatValue();
    }
    KContentDataRef GetContent() const override
    {
        ParameterGuard g(lock);
        return Base::GetContent();
    }
    KContentDataRef GetContentFrom01(double x) const override
    {
        ParameterGuard g(lock);
        return Base::GetContentFrom01(x);
    }
    bool ParseValueName(const KString& text) override
    {
        ParameterGuard g(lock);
        return Base::ParseValueName(text);
    }
    bool ParseValue(const KString& text) override
    {
        ParameterGuard g(lock);
        return Base::ParseValue(text);
    }
    void Validate() override
    {
        ParameterGuard g(lock);
        Base::Validate();
    }
    bool StepAccelerated(int direction, int speed) override
    {
        ParameterGuard g(lock);
        return Base::StepAccelerated(direction, speed);
    }
    bool Step(int amount) override
    {
        ParameterGuard g(lock);
        return Base::Step(amount);
    }
    double GetNormalized() const override
    {
        ParameterGuard g(lock);
        return Base::GetNormalized();
    }
    bool SetNormalized(double x) override
    {
        ParameterGuard g(lock);
        return Base::SetNormalized(x);
    }
    int GetStepCount() const override
    {
        ParameterGuard g(lock);
        return Base::GetStepCount();
    }
    KContentDataRef GetStepContent(int index) const override
    {
        ParameterGuard g(lock);
        return Base::GetStepContent(index);
    }
    bool SetStepIndex(int index) override
    {
        ParameterGuard g(lock);
        return Base::SetStepIndex(index);
    }
};

using PanelDouble = KLockedParameterValue<KValueDouble>;
using PanelInt = KLockedParameterValue<KValueInt>;
using PanelList = KLockedParameterValue<KValueNameList>;

// The value's text hook: the descriptor's own text function, given the typed text (empty for
// the display text). Runs under the lock the value holds around its text operations.
KString& DescriptorTextHook(KString& result, KValue* value, const KString& text)
{
    auto* link = dynamic_cast<KPluginParameterValueLink*>(value);
    if (link == nullptr || link->info == nullptr || link->info->conversion == nullptr)
    {
        result = value != nullptr ? value->FormatValue() : KString();
        return result;
    }
    KParameterInfo& info = *link->info;
    if (!text.IsEmpty())
    {
        // A typed text: the function parses it into the value.
        result = info.conversion(info, text);
        return result;
    }
    // The display text only reads: whatever the function writes into the value is undone.
    const double savedFloat = info.floatValue.current;
    const int32_t savedInt = info.intValue.current;
    const int32_t savedIndex = info.enumValue.current;
    result = info.conversion(info, text);
    info.floatValue.current = savedFloat;
    info.intValue.current = savedInt;
    info.enumValue.current = savedIndex;
    return result;
}

KString FormatWith(const KString& format, double number, bool integer)
{
    try
    {
        KFormatterRef formatter(format);
        if (integer)
            formatter.ArgInt(static_cast<int64_t>(number));
        else
            formatter.ArgDouble(number);
        return formatter.GetText();
    }
    catch (const KException&)
    {
        return integer ? KStringUtils::IntToText(static_cast<int64_t>(number)) : KStringUtils::DoubleToText(number, 6);
    }
}
}  // namespace

KSynchronizer* KPluginParameterLockOf(KPlugin* plugin)
{
    return plugin != nullptr ? plugin->GetParameterLock() : nullptr;
}

KString KPluginParameters::NumberText(KParameterInfo& info, double number)
{
    const bool integer = info.type == KParameterInfo::TypeInt;
    const double savedFloat = info.floatValue.current;
    const int32_t savedInt = info.intValue.current;
    if (integer)
        info.intValue.current = KNumberFromDouble<int32_t>(number);
    else
        info.floatValue.current = number;
    KString text;
    try
    {
        if (info.conversion != nullptr)
            text = info.conversion(info, KString());
        else if (!info.format.IsEmpty())
            text = FormatWith(info.format, number, integer);
        else
            text = integer ? KStringUtils::IntToText(static_cast<int64_t>(KNumberFromDouble<int32_t>(number)))
                           : KStringUtils::DoubleToText(number, 6);
    }
    catch (...)
    {
        // Whatever the callback did, the descriptor keeps its value.
        info.floatValue.current = savedFloat;
        info.intValue.current = savedInt;
        throw;
    }
    info.floatValue.current = savedFloat;
    info.intValue.current = savedInt;
    return text;
}

KControl* KPluginParameters::CreateParameterControl(KParameterInfo* info, KControl* parent, int32_t mode,
                                                    KValue*& value, bool& needsLabel)
{
    value = nullptr;
    needsLabel = true;
    if (info == nullptr)
        return nullptr;
    KSynchronizer* lock = KPluginParameterLockOf(plugin_);
    const KString& id = info->key;
    const KContentDataRef nameContent(info->name, NameDisplay);
    KControl* control = nullptr;
    KValue* edited = nullptr;  // what the control edits (a shape wrapper, or the value itself)

    // A number control by mode: tracker, knob or value button; none for another mode.
    auto numberControl = [&](KValue* shown) -> KControl* {
        switch (mode)
        {
        case 0: return new KTracker(parent, id, shown, true, nullptr, false);
        case 1:
        {
            auto* knob = new KKnob(parent, id, shown, true);
            knob->SetLabel(nameContent);
            needsLabel = false;
            return knob;
        }
        case 2: return new KValueButton(parent, id, shown, true);
        default: return nullptr;
        }
    };

    switch (info->type)
    {
    case KParameterInfo::TypeFloat:
    {
        if (mode < 0 || mode > 2)
            return nullptr;
        PanelDouble* v = nullptr;
        {
            ParameterGuard g(lock);
            v = new PanelDouble(lock, info, KValueVariable<double>(info->floatValue.current), info->floatValue.minimum,
                                info->floatValue.maximum);
            const double range = info->floatValue.maximum - info->floatValue.minimum;
            v->increment = 0.0005 * range;
            v->largestIncrement = 0.005 * range;
            v->defaultValue = info->floatValue.defaultValue;
            if (!info->format.IsEmpty())
                v->format = info->format;
        }
        if (info->conversion != nullptr)
            v->SetTextHook(&DescriptorTextHook);
        value = v;
        edited = v;
        if (info->floatValue.shape == KParameterInfo::ShapeSquare)
            edited = new KValueScaleSqr(v, 1);
        else if (info->floatValue.shape == KParameterInfo::ShapeFourth)
            edited = new KValueScalePower<4>(v, 1);
        control = numberControl(edited);
        break;
    }
    case KParameterInfo::TypeInt:
    {
        if (!info->IsSwitcher() && (mode < 0 || mode > 2))
            return nullptr;
        PanelInt* v = nullptr;
        {
            ParameterGuard g(lock);
            v = new PanelInt(lock, info, KValueVariable<int>(info->intValue.current), info->intValue.minimum,
                             info->intValue.maximum);
            v->defaultValue = info->intValue.defaultValue;
            if (!info->format.IsEmpty())
                v->format = info->format;
        }
        if (info->conversion != nullptr)
            v->SetTextHook(&DescriptorTextHook);
        value = v;
        edited = v;
        control = info->IsSwitcher() ? new KSwitcher(parent, id, v, true) : numberControl(v);
        break;
    }
    case KParameterInfo::TypeEnum:
    {
        PanelList* v = nullptr;
        {
            ParameterGuard g(lock);
            v = new PanelList(lock, info, KValueVariable<int>(info->enumValue.current), info->enumValue.names,
                              info->enumValue.count);
            v->defaultIndex = info->enumValue.defaultIndex;
        }
        if (info->conversion != nullptr)
            v->SetTextHook(&DescriptorTextHook);
        value = v;
        edited = v;
        if (info->IsSelector())
        {
            auto* selector = new KSelector(parent, id, v, true);
            selector->SetMinimalClientSize(selector->GetMinimalClientWidth(), 24);
            selector->SetBoxed(true);
            control = selector;
        }
        else
            control = new KSwitcher(parent, id, v, true);
        break;
    }
    case KParameterInfo::TypeBool:
    {
        // The control shows the panel's copy of the byte (see the bool mirrors).
        needsLabel = false;
        uint8_t* shown = MirrorFor(IndexOfDescriptor(info), &info->boolValue.current);
        if (info->IsPushButton())
        {
            auto* button = new KButton(parent, id, nameContent);
            button->SetSwitchableFlag(true);
            button->BindSwitched(shown, 0, false);
            control = button;
        }
        else
            control = new KCheckBox(parent, id, nameContent, 0, shown, false);
        control->SetHelp(info->help);
        return control;
    }
    case KParameterInfo::TypeString:
    {
        KString text;
        {
            ParameterGuard g(lock);
            text = info->stringValue;
        }
        control = new KEdit(parent, id, text, false);
        control->SetHelp(info->help);
        return control;
    }
    default: return nullptr;
    }

    if (control == nullptr)
    {
        // The mode gave no control: the value objects go (the wrapper owns the inner value).
        delete edited;
        value = nullptr;
        return nullptr;
    }
    if (info->type == KParameterInfo::TypeEnum)
        control->SetHelp(info->help);
    else if (!info->help.IsEmpty())
    {
        KString minimum, maximum, preset;
        {
            ParameterGuard g(lock);
            const bool integer = info->type == KParameterInfo::TypeInt;
            minimum = NumberText(*info, integer ? info->intValue.minimum : info->floatValue.minimum);
            maximum = NumberText(*info, integer ? info->intValue.maximum : info->floatValue.maximum);
            preset = NumberText(*info, integer ? info->intValue.defaultValue : info->floatValue.defaultValue);
        }
        KFormatterRef line(KString("<p><range>Range: {0} to {1}, default {2}</range>"));
        line.Arg(minimum).Arg(maximum).Arg(preset);
        control->SetHelp(info->help + line.GetText());
    }
    return control;
}
