// Value objects: every setting that is shown, edited, automated or stored.
// KStorable has a name and writes itself as one attribute of an XML element;
// KValue adds range, default, text form and a normalized position, so that a
// knob, an edit field, a host parameter and the XML storage can all work on
// any value alike. KValueVariable binds a value object to the variable it
// edits.
//
// Values carry no lock: the thread that owns the owner's data uses them.
#pragma once

#include <cstdint>

#include "core/KCharFilter.h"
#include "core/KObject.h"
#include "core/KString.h"
#include "plugin/KContentData.h"

class KXMLItem;

// ---------------------------------------------------------------- KStorable

class KStorable : public KObject
{
public:
    KStorable() : name("value") {}
    // Deletes the attached object when the slot owns it.
    ~KStorable() override;
    KStorable(const KStorable&) = delete;
    KStorable& operator=(const KStorable&) = delete;

    // The storable's text; the base gives the empty text.
    virtual KString ToText() const;
    // Sets the storable from a text; the base does nothing.
    virtual void FromText(const KString& text);
    // Sets the default; the base does nothing and answers false.
    virtual bool SetDefault();
    // Writes the attribute named after the storable (replacing one of that
    // name) with ToText; true.
    virtual bool Store(KXMLItem& element);
    // The attribute's text through FromText when the element has it,
    // otherwise SetDefault.
    virtual void Load(const KXMLItem& element);

    // The attribute name under which the storable writes itself.
    KString name;
    // An attached object; deleted with the storable when the mode is 2.
    KOwnedObjectSlot objectSlot;
};

// ---------------------------------------------------------------- KValueVariable

// {own value, target, assigned}: the value object reads and writes its number
// through the target, which is either the record's own field or an owner's
// variable. Copies keep pointing at an owner's variable, or at their own
// field (copying the value when the source was assigned).
template <class T>
struct KValueVariable
{
    // Holds its own value (T()), not assigned.
    KValueVariable() : own(), target(&own), assigned(false) {}
    // Over an owner's variable: target = the variable, assigned.
    explicit KValueVariable(T& variable) : own(), target(&variable), assigned(true) {}
    // Holds its own value, set to value and assigned.
    static KValueVariable WithValue(const T& value)
    {
        KValueVariable v;
        v.own = value;
        v.assigned = true;
        return v;
    }

    KValueVariable(const KValueVariable& other) : own(), target(&own), assigned(other.assigned) { BindFrom(other); }
    KValueVariable& operator=(const KValueVariable& other)
    {
        if (this != &other)
        {
            own = T();
            target = &own;
            assigned = other.assigned;
            BindFrom(other);
        }
        return *this;
    }

    bool HoldsOwnValue() const { return target == &own; }
    T& Value() { return *target; }
    const T& Value() const { return *target; }
    // Writes the value and marks it assigned.
    void Set(const T& value)
    {
        *target = value;
        assigned = true;
    }
    // Writes the value without touching assigned.
    void Write(const T& value) { *target = value; }

    T own;
    T* target;
    bool assigned;

private:
    void BindFrom(const KValueVariable& other)
    {
        if (other.target != &other.own)
            target = other.target;
        else if (other.assigned)
            own = other.own;
    }
};

// ---------------------------------------------------------------- KValue

class KValue : public KStorable
{
public:
    // While set, the owner supplies the display text and parses typed text:
    // called with (result, the value, "") for the display text and with the
    // typed text to parse it (it sets the value itself; its result is dropped).
    using TextHook = KString& (*)(KString& result, KValue* value, const KString& text);

    KValue() = default;
    ~KValue() override;

    // GetValueName.
    KString ToText() const override;
    // ParseValueName, its result dropped.
    void FromText(const KString& text) override;
    // KStorable::Load, then Validate.
    void Load(const KXMLItem& element) override;

    // Reads the value's description from a user-interface element; the base
    // reads only "id", which becomes the name.
    virtual void LoadDescription(const KXMLItem& element);
    // The filter an edit field applies while the value is typed.
    virtual const KCharFilter::Interface* GetCharFilter() const;
    // The hook's text when a hook is set, otherwise FormatValue.
    virtual KString GetValueName() const;
    // The class's own display text of the current value.
    virtual KString FormatValue() const = 0;
    // A content description of GetValueName.
    virtual KContentDataRef GetContent() const;
    // The display text at normalized position x; the value is not changed.
    virtual KContentDataRef GetContentFrom01(double x) const = 0;
    // With a hook: the hook parses, then Validate, true. Without: ParseValue,
    // then Validate, the result of ParseValue.
    virtual bool ParseValueName(const KString& text);
    // The class's own parsing; true when the value changed.
    virtual bool ParseValue(const KString& text) = 0;
    // Brings the value back into its range (and onto its grid).
    virtual void Validate() = 0;
    virtual bool StepAccelerated(int direction, int speed) = 0;
    virtual bool Step(int amount) = 0;
    // The position of the current value, in [0, 1] for a value in its range.
    virtual double GetNormalized() const = 0;
    virtual bool SetNormalized(double x) = 0;
    // Discrete positions; 0 for a continuous value.
    virtual int GetStepCount() const = 0;
    // n = GetStepCount: GetContentFrom01(index / (n - 1)) when n > 1, else
    // GetContentFrom01(0).
    virtual KContentDataRef GetStepContent(int index) const;
    // Null in every value class.
    virtual void* GetAuxiliary() const;
    // n = GetStepCount: SetNormalized(index / (n - 1)) when n > 1, else SetNormalized(0).
    virtual bool SetStepIndex(int index);

    // 0 when GetStepCount <= 1; otherwise GetNormalized x (n - 1) rounded half up.
    int GetStepIndex() const;

    void SetTextHook(TextHook hook) { textHook = hook; }
    TextHook GetTextHook() const { return textHook; }

    TextHook textHook = nullptr;

protected:
    static KContentDataRef MakeContent(const KString& text)
    {
        return KContentDataRef(text, KContentDataRef::ValueDisplayWord);
    }
};
