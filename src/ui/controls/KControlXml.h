#pragma once
// The seams of a control's description reading and of the labelled controls built in code: the
// user-interface loader creates an element's children, the static texts make the labels. Each is
// installed once at start-up; without one, LoadFromXml creates no children and AddLabel makes a
// plain content control of type "static".
#include <cstdint>

#include "core/KString.h"
#include "plugin/KContentData.h"

class KControl;
class KValue;
class KXMLItem;

// Creates the controls and layouts of the element's children under the control.
using KXmlChildrenCreator = void (*)(KXMLItem* element, KControl* control);
// Makes the label that AddLabel attaches: a child of parent with the id and the content.
using KLabelCreator = KControl* (*)(KControl* parent, const KString& id, const KContentDataRef& content);

// Makes the value control of AddLabelledValueControl: kind 0 a tracker, 2 a value button, as a
// child of parent with the id and the value (owned by the control when ownsValue); null when it
// makes none.
using KValueControlCreator = KControl* (*)(int32_t kind, KControl* parent, const KString& id, KValue* value,
                                           bool ownsValue);

// [host set-up] Null puts the default back (no value controls at all for the value creator).
void KSetXmlChildrenCreator(KXmlChildrenCreator creator);
void KSetLabelCreator(KLabelCreator creator);
void KSetValueControlCreator(KValueControlCreator creator);
// [any thread]
KXmlChildrenCreator KGetXmlChildrenCreator();
KLabelCreator KGetLabelCreator();
KValueControlCreator KGetValueControlCreator();
