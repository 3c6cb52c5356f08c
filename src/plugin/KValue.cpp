/*
 * Gives values their default path between text, XML attribute and normalized position. Storing
 * writes the text under the name; loading reads it back and validates. Display and typing pass
 * through one optional text hook that replaces FormatValue and ParseValue, and step indexes are
 * translated to positions in 0..1 and back.
 */
#include "plugin/KValue.h"

#include <limits>

#include "io/KXMLItem.h"
#include "plugin/KUnitText.h"

// ---------------------------------------------------------------- KStorable

KStorable::~KStorable() { objectSlot.Reset(); }

KString KStorable::ToText() const { return KString(); }

void KStorable::FromText(const KString&) {}

bool KStorable::SetDefault() { return false; }

bool KStorable::Store(KXMLItem& element)
{
    element.SetAttribute(name, ToText());
    return true;
}

void KStorable::Load(const KXMLItem& element)
{
    int index = element.FindAttribute(name);
    // An attribute that is present but empty still goes to FromText; only a missing one asks for
    // the default.
    if (index >= 0)
        FromText(element.GetAttributeAt(index).value);
    else
        SetDefault();
}

// ---------------------------------------------------------------- KValue

KValue::~KValue() = default;

KString KValue::ToText() const { return GetValueName(); }

void KValue::FromText(const KString& text) { ParseValueName(text); }

void KValue::Load(const KXMLItem& element)
{
    KStorable::Load(element);
    // The default path does not go through ParseValueName, so the limits are applied here.
    Validate();
}

void KValue::LoadDescription(const KXMLItem& element)
{
    int index = element.FindAttribute("id");
    // This name is also the attribute key of Store and Load, so the description must be loaded
    // first.
    if (index >= 0)
        name = element.GetAttributeAt(index).value;
}

const KCharFilter::Interface* KValue::GetCharFilter() const { return KCharFilter::AllFilter; }

KString KValue::GetValueName() const
{
    // An empty text asks the hook for display; ParseValueName passes the typed one.
    if (textHook)
    {
        KString result;
        // The hook only reads the value here; it gets the same object it parses into.
        return textHook(result, const_cast<KValue*>(this), KString());
    }
    return FormatValue();
}

KContentDataRef KValue::GetContent() const { return MakeContent(GetValueName()); }

bool KValue::ParseValueName(const KString& text)
{
    if (textHook)
    {
        KString result;
        textHook(result, this, text);
        Validate();
        // The hook's result does not tell whether the value changed, so a change is always
        // reported.
        return true;
    }
    bool changed = ParseValue(text);
    Validate();
    return changed;
}

KContentDataRef KValue::GetStepContent(int index) const
{
    int n = GetStepCount();
    // With 5 steps, index 2 is position 0.5. A single step would divide by zero.
    if (n > 1)
        return GetContentFrom01(static_cast<double>(index) / (n - 1));
    return GetContentFrom01(0.0);
}

void* KValue::GetAuxiliary() const { return nullptr; }

bool KValue::SetStepIndex(int index)
{
    int n = GetStepCount();
    if (n > 1)
        return SetNormalized(static_cast<double>(index) / (n - 1));
    return SetNormalized(0.0);
}

int KValue::GetStepIndex() const
{
    int n = GetStepCount();
    if (n <= 1)
        return 0;
    // Rounding absorbs small errors of the position. Positions may lie outside 0..1, hence the int
    // limits below.
    int64_t index = KRoundHalfUp(GetNormalized() * (n - 1));
    if (index > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (index < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(index);
}
