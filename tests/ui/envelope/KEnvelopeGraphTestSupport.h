// What the envelope graph tests share: a log of the graph's two change events, and an editor that
// shows the axis renderers the graph installs in it.
#pragma once

#include <utility>
#include <vector>

#include "core/KEvent.h"
#include "ui/controls/KAxisRendererList.h"
#include "ui/editors/KGraphEditor.h"

namespace KEnvelopeGraphTests
{

// Records both change events in the order they arrive: 1 for a change, 2 for a notification.
class ChangeLog : public KEventTarget
{
public:
    void OnChange(KOnNotifyParams* p) { entries.emplace_back(1, p->sender); }
    void OnNotify(KOnNotifyParams* p) { entries.emplace_back(2, p->sender); }
    std::vector<std::pair<int, KObject*>> entries;
};

// The editor, with the renderers a graph installed in view.
class ProbeEditor : public KGraphEditor
{
public:
    using KGraphEditor::KGraphEditor;
    KAxisRendererList* GraphAxisX() const { return graphX; }
    KAxisRendererList* GraphAxisY() const { return graphY; }
};

}  // namespace KEnvelopeGraphTests
