#pragma once
// The user-interface loader: one registry that maps element names to the creators of layouts and
// controls and value type names to the creators of values, so that a description element tree
// becomes a tree of controls. The registry is filled once, on first use, and only read after.
#include <cstdint>
#include <memory>

#include "core/KString.h"
#include "ui/controls/KControl.h"

class KValue;
class KValueCreator;
class KXMLItem;

class KControl::KXmlLoader
{
public:
    // Descriptions nested deeper than this raise instead of running the stack out.
    static constexpr int32_t MaxNesting = 256;

    class Creator
    {
    public:
        explicit Creator(const KString& name) : name_(name) {}
        virtual ~Creator() = default;
        Creator(const Creator&) = delete;
        Creator& operator=(const Creator&) = delete;

        const KString& GetName() const { return name_; }
        // Builds the element's object under parent; attach puts a new control into the parent's
        // last layout.
        virtual void Create(KControl* parent, KXMLItem* element, bool attach) const = 0;

    private:
        KString name_;
    };

    class ValueCreator
    {
    public:
        explicit ValueCreator(const KString& name) : name_(name) {}
        virtual ~ValueCreator() = default;
        ValueCreator(const ValueCreator&) = delete;
        ValueCreator& operator=(const ValueCreator&) = delete;

        const KString& GetName() const { return name_; }
        // A new value that has read the element; the caller owns it.
        virtual KValue* Create(KXMLItem* element) const = 0;

    private:
        KString name_;
    };

    // A control of class T: Make builds it under the parent with an empty id (so it numbers
    // itself) and the class's construction defaults.
    template <class T>
    class Control final : public Creator
    {
    public:
        using MakeFunction = T* (*)(KControl* parent);
        Control(const KString& name, MakeFunction make) : Creator(name), make_(make) {}
        void Create(KControl* parent, KXMLItem* element, bool attach) const override
        {
            KControl* control = make_(parent);
            FinishControl(parent, control, element, attach);
        }

    private:
        MakeFunction make_;
    };

    // A layout of class T owned by the parent; the element's children join the parent and this
    // layout, which is the parent's last one while they are made.
    template <class T>
    class Layout final : public Creator
    {
    public:
        using MakeFunction = T* (*)(KControl* owner);
        Layout(const KString& name, MakeFunction make) : Creator(name), make_(make) {}
        void Create(KControl* parent, KXMLItem* element, bool) const override
        {
            T* layout = make_(parent);
            FinishLayout(parent, layout, element);
        }

    private:
        MakeFunction make_;
    };

    // A value made by the value table's creator of the type.
    class Value final : public ValueCreator
    {
    public:
        Value(const KString& name, const KValueCreator* creator) : ValueCreator(name), creator_(creator) {}
        KValue* Create(KXMLItem* element) const override;

    private:
        const KValueCreator* creator_;
    };

    // [user-interface] Fills the registry once; later calls do nothing.
    static void RegisterCreators();
    // [user-interface] The creator of the element's name (any case), or null.
    static const Creator* FindCreator(const KXMLItem& element);
    // [user-interface] The value of the element's required "type" ("Could not find required
    // attribute ({0})." without it); null for a type no creator has. The caller owns it.
    static KValue* CreateValue(KXMLItem* element);
    // [user-interface] Every child element with a creator, in document order; others are skipped.
    static void CreateChildren(KControl* parent, KXMLItem* element, bool attach);

    // [host set-up] Makes KControl::LoadFromXml create children through this loader.
    static void Install();
    // [host set-up] Adds the creator of an element that a higher layer builds (the loader cannot
    // include it); false, and the creator dropped, when the name already has one.
    static bool AddCreator(std::unique_ptr<Creator> creator);

    // [any thread] The registered names, for listings and tests.
    static int32_t GetCreatorCount();
    static int32_t GetValueCreatorCount();

private:
    static void FinishControl(KControl* parent, KControl* control, KXMLItem* element, bool attach);
    static void FinishLayout(KControl* parent, KLayout* layout, KXMLItem* element);
};
