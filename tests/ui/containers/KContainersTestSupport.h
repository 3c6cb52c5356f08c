// What the container tests share: the widget window with a control filling it, plain panels of a
// chosen least size as contents, and the attributes a control writes beyond its base class.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/KTestWidgetWindow.h"
#include "io/KXMLItem.h"
#include "ui/controls/KPanel.h"

namespace KContainersTest
{

class Fixture : public KTestWidgets::Fixture
{
protected:
    // The control fills the window (the window's client control), then the window is laid out.
    template <class T>
    T* Fill(T* control)
    {
        TheWindow()->SetClientControl(control);
        Relayout();
        return control;
    }
    // A framed panel that asks for at least width x height.
    static KPanel* Content(KControl* parent, const char* id, int32_t width, int32_t height)
    {
        auto* panel = new KPanel(parent, KString(id), true);
        panel->SetMinimalClientSize(width, height);
        return panel;
    }
    // The window takes the new size and lays itself out again.
    void Resize(int32_t width, int32_t height)
    {
        TheWindow()->SetSize(width, height);
        Relayout();
    }
};

// The names of the element's attributes.
inline std::set<std::string> Names(const KXMLItem& element)
{
    std::set<std::string> names;
    for (const KAttribute* a : element.GetAttributes())
        names.insert(a->name.ToUTF8());
    return names;
}

// The attribute names in b that a lacks.
inline std::set<std::string> Added(const KXMLItem& a, const KXMLItem& b)
{
    std::set<std::string> added;
    const std::set<std::string> base = Names(a);
    for (const std::string& name : Names(b))
        if (base.count(name) == 0)
            added.insert(name);
    return added;
}

}  // namespace KContainersTest
